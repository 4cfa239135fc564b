#include "platform/scene/content_path.h"

#include <system_error>

#include "platform/io/atomic_file.h"

namespace platform {

ContentRoot::ContentRoot(std::filesystem::path root) {
  std::error_code ec;
  root_ = std::filesystem::weakly_canonical(root, ec);
  if (ec) root_ = std::move(root);
}

bool ContentRoot::Resolve(const std::string& relative, std::filesystem::path& out,
                          std::string& error) const {
  namespace fs = std::filesystem;
  if (relative.empty()) {
    error = "empty content path";
    return false;
  }
  fs::path p(relative);
  if (p.is_absolute() || relative.find('\\') != std::string::npos) {
    error = "path '" + relative + "' must be relative to content/";
    return false;
  }
  for (const auto& part : p)
    if (part == "..") {
      error = "path '" + relative + "' leaves content/";
      return false;
    }
  std::error_code ec;
  fs::path full = fs::weakly_canonical(root_ / p, ec);
  if (ec) {
    error = "path '" + relative + "': " + ec.message();
    return false;
  }
  // A symbolic link may still point outside.
  auto [rootEnd, unused] = std::mismatch(root_.begin(), root_.end(), full.begin(), full.end());
  (void)unused;
  if (rootEnd != root_.end()) {
    error = "path '" + relative + "' leaves content/";
    return false;
  }
  const std::string problem = RegularFileProblem(full);
  if (problem == "no such file") {
    error = "no file content/" + relative;
    return false;
  }
  if (!problem.empty()) {
    error = "content/" + relative + ": " + problem;
    return false;
  }
  out = full;
  return true;
}

}  // namespace platform
