#pragma once
// A copy of the shipped content in a temporary folder, whose scenes a test may rewrite: tests of
// the runner and the level flow play the real levels, changed only where a case needs it.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/io/json_util.h"
#include "support/temp_dir.h"

namespace testsupport {

class LevelContent {
 public:
  explicit LevelContent(const std::string& tag) : dir_(tag) {
    std::filesystem::copy(RUNNER_CONTENT_DIR, Root(), std::filesystem::copy_options::recursive);
  }

  std::filesystem::path Root() const { return dir_.Path() / "content"; }
  std::filesystem::path Dir() const { return dir_.Path(); }

  host::Json ReadScene(const std::string& rel) const { return ReadJsonFile(Root() / rel); }
  static host::Json ReadJsonFile(const std::filesystem::path& file) {
    host::Json j;
    std::string error;
    if (!host::ParseJson(ReadFile(file), j, error)) throw std::runtime_error(error);
    return j;
  }
  void WriteScene(const std::string& rel, const host::Json& scene) const {
    WriteFile(Root() / rel, scene.dump(1));
  }

  // An object of a scene's JSON by its path of names ("PlayerRoot/Player").
  static host::Json& Object(host::Json& scene, const std::string& path) {
    host::Json* list = &scene["objects"];
    size_t start = 0;
    while (true) {
      const size_t slash = path.find('/', start);
      const std::string name =
          path.substr(start, slash == std::string::npos ? slash : slash - start);
      host::Json* found = nullptr;
      for (host::Json& o : *list)
        if (o.value("name", "") == name) found = &o;
      if (!found) throw std::runtime_error("no object " + path + " in the scene");
      if (slash == std::string::npos) return *found;
      list = &(*found)["children"];
      start = slash + 1;
    }
  }
  // The fields of an object's first behaviour of a type, made if missing.
  static host::Json& Fields(host::Json& scene, const std::string& path, const std::string& type) {
    for (host::Json& b : Object(scene, path)["behaviours"])
      if (b["type"] == type) return b["fields"];
    throw std::runtime_error("no " + type + " on " + path);
  }

 private:
  TempDir dir_;
};

}  // namespace testsupport
