/*
 * Maps content-relative paths to files under one root and refuses those that lead out of it.
 * Resolve judges the spelling first, then the parent folder, then the file itself if it is a link,
 * and last whether it is a regular file. Folder answers are kept as long as the object, so a
 * folder is not looked at again if its links change.
 */
#include "platform/scene/content_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "platform/io/atomic_file.h"

namespace platform {

ContentRoot::ContentRoot(std::filesystem::path root) {
  std::error_code ec;
  root_ = std::filesystem::weakly_canonical(root, ec);
  if (ec) root_ = std::move(root);
}

// Compares whole path parts, not letters: under the root /a/content, /a/content/x is inside and
// /a/content2/x is not.
bool ContentRoot::Inside(const std::filesystem::path& canonical) const {
  auto [rootEnd, unused] =
      std::mismatch(root_.begin(), root_.end(), canonical.begin(), canonical.end());
  (void)unused;
  return rootEnd == root_.end();
}

bool ContentRoot::FolderInside(const std::filesystem::path& folder) const {
  if (folder.empty()) return true;
  // Entered as false before the check, so a folder that cannot be resolved stays refused on later
  // calls.
  const auto [at, added] = folders_.try_emplace(folder.generic_string(), false);
  if (!added) return at->second;
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::weakly_canonical(root_ / folder, ec);
  at->second = !ec && Inside(full);
  return at->second;
}

bool ContentRoot::Resolve(const std::string& relative, std::filesystem::path& out,
                          std::string& error) const {
  namespace fs = std::filesystem;
  if (relative.empty()) {
    error = "empty content path";
    return false;
  }
  const fs::path p(relative);
  if (p.is_absolute() || relative.find('\\') != std::string::npos) {
    error = "path '" + relative + "' must be relative to content/";
    return false;
  }
  for (const auto& part : p)
    if (part == "..") {
      error = "path '" + relative + "' leaves content/";
      return false;
    }
  // Checked by its letters from here on, but for links: a folder on the way is followed once
  // (FolderInside), and the file itself only when it is a link.
  const fs::path normal = p.lexically_normal();
  fs::path full = root_ / normal;
  if (!FolderInside(normal.parent_path())) {
    error = "path '" + relative + "' leaves content/";
    return false;
  }
  // lstat describes the link itself, where stat would follow it. If it fails, the path goes on to
  // the regular-file check, which gives the reason.
  struct stat info {};
  if (::lstat(full.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    std::error_code ec;
    full = fs::weakly_canonical(full, ec);
    if (ec) {
      error = "path '" + relative + "': " + ec.message();
      return false;
    }
    if (!Inside(full)) {
      error = "path '" + relative + "' leaves content/";
      return false;
    }
  }
  const std::string problem = RegularFileProblem(full);
  // Must match the wording of RegularFileProblem, as the text alone picks this message.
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
