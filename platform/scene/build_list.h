#pragma once
// The ordered build list, content/build.json: build index 0 is the boot scene, then the level
// scenes in play order.
#include <string>
#include <vector>

#include "platform/scene/content_path.h"

namespace platform {

class BuildList {
 public:
  // Reads and checks the list: every entry a content path to an existing file, names unique.
  static bool Load(const ContentRoot& content, const std::string& relativePath, BuildList& out,
                   std::string& error);
  static BuildList FromPaths(std::vector<std::string> paths);

  int32_t Count() const { return static_cast<int32_t>(paths_.size()); }
  // The path as listed (relative to content/), or "" outside the list.
  std::string Path(int32_t buildIndex) const;
  // The file name without directory and extension.
  std::string Name(int32_t buildIndex) const;
  int32_t IndexOf(const std::string& name) const;  // -1 when not listed

 private:
  std::vector<std::string> paths_;
};

std::string SceneNameOfPath(const std::string& path);

}  // namespace platform
