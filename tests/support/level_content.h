#pragma once
// A copy of the shipped content in a temporary folder, whose scenes a test may rewrite: tests of
// the runner and the level flow play the real levels, changed only where a case needs it.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/editor/level_scene.h"
#include "game/register.h"
#include "platform/frame/host.h"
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

  platform::Json ReadScene(const std::string& rel) const { return ReadJsonFile(Root() / rel); }
  static platform::Json ReadJsonFile(const std::filesystem::path& file) {
    platform::Json j;
    std::string error;
    if (!platform::ParseJson(ReadFile(file), j, error)) throw std::runtime_error(error);
    return j;
  }
  void WriteScene(const std::string& rel, const platform::Json& scene) const {
    WriteFile(Root() / rel, scene.dump(1));
  }

  // Writes the scene as scenes/Test.json of this copy and starts a host on it with the game's
  // behaviour types, a settings file of its own, the trace and the warnings collected; nullptr
  // with the reason on failure.
  std::unique_ptr<platform::Host> StartHost(const platform::Json& scene,
                                            std::vector<platform::Json>& trace,
                                            std::vector<std::string>& warnings,
                                            std::string& error) const {
    WriteScene("scenes/Test.json", scene);
    platform::HostConfig config;
    config.contentDir = Root();
    config.documentKinds = {game::LevelDocumentKind()};
    config.settingsFile = Dir() / "settings.json";
    config.startScene = (Root() / "scenes/Test.json").string();
    config.checkAllScenes = false;
    auto h = std::make_unique<platform::Host>(config);
    game::RegisterBehaviours(h->Types());
    h->GetTrace().SetSink(
        [&trace](const std::string& line) { trace.push_back(platform::Json::parse(line)); });
    h->GetLog().SetDebugOut({});
    h->GetLog().SetWarningOut([&warnings](const std::string& w) { warnings.push_back(w); });
    if (!h->Start(error)) return nullptr;
    return h;
  }

  // An object of a scene's JSON by its path of names ("PlayerRoot/Player").
  static platform::Json& Object(platform::Json& scene, const std::string& path) {
    platform::Json* list = &scene["objects"];
    size_t start = 0;
    while (true) {
      const size_t slash = path.find('/', start);
      const std::string name =
          path.substr(start, slash == std::string::npos ? slash : slash - start);
      platform::Json* found = nullptr;
      for (platform::Json& o : *list)
        if (o.value("name", "") == name) found = &o;
      if (!found) throw std::runtime_error("no object " + path + " in the scene");
      if (slash == std::string::npos) return *found;
      list = &(*found)["children"];
      start = slash + 1;
    }
  }
  // The fields of an object's first behaviour of a type, made if missing.
  static platform::Json& Fields(platform::Json& scene, const std::string& path,
                                const std::string& type) {
    for (platform::Json& b : Object(scene, path)["behaviours"])
      if (b["type"] == type) return b["fields"];
    throw std::runtime_error("no " + type + " on " + path);
  }

 private:
  TempDir dir_;
};

}  // namespace testsupport
