/*
 * Turns a JSON build list into an ordered vector of scene paths, where the position is the build
 * index. Load resolves, reads and parses the file, then checks the entries in order and stops at
 * the first bad one with a reason that gives its place. Scene names are not stored: they are
 * derived from the paths on each lookup.
 */
#include "platform/scene/build_list.h"

#include <filesystem>

#include "platform/io/atomic_file.h"
#include "platform/io/json_util.h"
#include "platform/scene/scene_file.h"

namespace platform {

// Only the last extension goes: "scenes/Boot.json" gives "Boot", and "scenes/Boot.v2.json" gives
// "Boot.v2".
std::string SceneNameOfPath(const std::string& path) {
  return std::filesystem::path(path).stem().string();
}

// Takes the paths unchecked; if two share a name, IndexOf finds the first.
BuildList BuildList::FromPaths(std::vector<std::string> paths) {
  BuildList b;
  b.paths_ = std::move(paths);
  return b;
}

bool BuildList::Load(const ContentRoot& content, const std::string& relativePath, BuildList& out,
                     std::string& error) {
  std::filesystem::path file;
  if (!content.Resolve(relativePath, file, error)) {
    error = "build list: " + error;
    return false;
  }
  const std::string name = "content/" + relativePath;
  const ReadResult read = ReadWholeFile(file, kMaxSceneFileBytes);
  if (!read.ok) {
    error = name + ": " + read.reason;
    return false;
  }
  Json doc;
  std::string why;
  if (!ParseJson(read.bytes, doc, why)) {
    error = name + ": not valid JSON: " + why;
    return false;
  }
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
    error = name + ": at /: expected {\"scenes\": [\"scenes/Boot.json\", ...]}";
    return false;
  }
  // Filled aside and moved to `out` at the end, so a failed load leaves the caller's list as it
  // was.
  BuildList list;
  const Json& scenes = doc["scenes"];
  for (size_t i = 0; i < scenes.size(); ++i) {
    std::string at = name + ": at /scenes/" + std::to_string(i) + ": ";
    if (!scenes[i].is_string()) {
      error = at + "expected a scene path, found " + JsonPreview(scenes[i]);
      return false;
    }
    std::string path = scenes[i].get<std::string>();
    std::filesystem::path sceneFile;
    std::string why;
    if (!content.Resolve(path, sceneFile, why)) {
      error = at + why;
      return false;
    }
    // Compared by name, not by path: "a/One.json" and "b/One.json" clash, as IndexOf could never
    // return the second.
    if (list.IndexOf(SceneNameOfPath(path)) >= 0) {
      error = at + "a second scene named '" + SceneNameOfPath(path) + "'";
      return false;
    }
    list.paths_.push_back(path);
  }
  if (list.paths_.empty()) {
    error = name + ": at /scenes: the build list is empty; it needs the boot scene first";
    return false;
  }
  out = std::move(list);
  return true;
}

std::string BuildList::Path(int32_t buildIndex) const {
  if (buildIndex < 0 || buildIndex >= Count()) return "";
  return paths_[buildIndex];
}

std::string BuildList::Name(int32_t buildIndex) const {
  if (buildIndex < 0 || buildIndex >= Count()) return "";
  return SceneNameOfPath(paths_[buildIndex]);
}

int32_t BuildList::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < paths_.size(); ++i)
    if (SceneNameOfPath(paths_[i]) == name) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace platform
