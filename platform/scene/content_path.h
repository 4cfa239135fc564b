#pragma once
// Paths named inside content files are relative to content/ and must stay inside it.
#include <filesystem>
#include <string>
#include <unordered_map>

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
  // Whether the folder (relative, lexically normal) lies inside the root once its links are
  // followed: asked of the file system once per folder, as a scene names many files in few.
  bool FolderInside(const std::filesystem::path& folder) const;
  bool Inside(const std::filesystem::path& canonical) const;

  std::filesystem::path root_;
  mutable std::unordered_map<std::string, bool> folders_;
};

}  // namespace platform
