#pragma once
// Paths named inside content files are relative to content/ and must stay inside it.
#include <filesystem>
#include <string>

namespace platform {

class ContentRoot {
 public:
  ContentRoot() = default;
  explicit ContentRoot(std::filesystem::path root);
  const std::filesystem::path& Root() const { return root_; }

  // The file for a content-relative path, or false with the reason (absolute, "..", a link
  // out of content/, missing).
  bool Resolve(const std::string& relative, std::filesystem::path& out, std::string& error) const;

 private:
  std::filesystem::path root_;
};

}  // namespace platform
