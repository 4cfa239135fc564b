#pragma once
#include <stdexcept>
#include <string>
#include <utility>

namespace platform {

// A problem in a file, at a JSON location. The loader adds the file name.
class LoadError : public std::runtime_error {
 public:
  LoadError(std::string location, const std::string& reason)
      : std::runtime_error(reason), location_(std::move(location)) {}
  const std::string& Location() const { return location_; }

 private:
  std::string location_;
};

}  // namespace platform
