#pragma once
// What the fuzz targets share: a private copy of the shipped content that the loaders read
// templates and assets from, removed when the fuzzer exits.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "game/editor/level_scene.h"
#include "game/register.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/type_registry.h"

namespace fuzz {

// A folder of this process, removed at exit (libFuzzer ends with exit(), which runs atexit).
inline const std::filesystem::path& ScratchDir() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d =
        std::filesystem::temp_directory_path() / ("runner-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ScratchDir(), ec);
    });
    return d;
  }();
  return dir;
}

// The shipped content copied once into the scratch folder: the loaders follow template paths
// into it, and nothing an input does can touch the source tree.
inline const std::filesystem::path& ContentCopy() {
  static const std::filesystem::path root = [] {
    std::filesystem::path r = ScratchDir() / "content";
    std::filesystem::copy(RUNNER_CONTENT_DIR, r, std::filesystem::copy_options::recursive);
    return r;
  }();
  return root;
}

// A scene loader of the game's behaviours and level files on the content copy, made once.
inline const platform::SceneLoader& GameLoader() {
  static const platform::SceneLoader* loader = [] {
    auto* types = new platform::TypeRegistry;
    game::RegisterBehaviours(*types);
    auto* made = new platform::SceneLoader(platform::ContentRoot(ContentCopy()), *types);
    made->AddDocumentKind(game::LevelDocumentKind());
    return made;
  }();
  return *loader;
}

}  // namespace fuzz
