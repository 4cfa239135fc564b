// The level editor continuing a saved level and saving it again, as `runner sim --edit --level`
// does, for levels of growing size; beside each, reading the same level file, whose cost grows
// with the file and no faster. Equal times per road at every size are what linear looks like.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "game/editor/level_file.h"
#include "game/editor/level_scene.h"
#include "game/editor/road_builder.h"
#include "game/register.h"
#include "platform/frame/host.h"
#include "tests/game/editor/level_maker.h"

#ifndef RUNNER_CONTENT_DIR
#define RUNNER_CONTENT_DIR "content"
#endif

namespace {

constexpr double kFrame = 1.0 / 60;
// Past the save's 0.1 s wait.
constexpr int kSaveFrames = 7;

benchmark::Counter PerRoad(int64_t roads) {
  return benchmark::Counter(
      static_cast<double>(roads),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A folder for the level files and the saves, removed at exit.
struct Files {
  std::filesystem::path dir;
  std::map<std::pair<int64_t, int64_t>, std::filesystem::path> levels;
  std::string error;

  Files() {
    std::string pattern = (std::filesystem::temp_directory_path() / "editor_bench-XXXXXX").string();
    if (mkdtemp(pattern.data()))
      dir = pattern;
    else
      error = "cannot make a temporary folder";
  }
  ~Files() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }

  // The level of `roads` roads and `items` items (0: one on each road), at the size the reader
  // takes; made once.
  const std::filesystem::path* Level(int64_t roads, int64_t items) {
    if (items == 0) items = roads;
    if (auto it = levels.find({roads, items}); it != levels.end()) return &it->second;
    level_maker::Options o;
    o.roads = static_cast<int32_t>(roads);
    o.items = static_cast<int32_t>(items);
    o.scale = 0.2f;
    const std::filesystem::path file =
        dir / ("level-" + std::to_string(roads) + "-" + std::to_string(items) + ".json");
    if (!game::WriteLevelFile(file, level_maker::Make(o), error)) return nullptr;
    return &levels.emplace(std::pair{roads, items}, file).first->second;
  }
};

Files& TheFiles() {
  static Files files;
  return files;
}

void BM_ReadLevel(benchmark::State& state) {
  const std::filesystem::path* file = TheFiles().Level(state.range(0), state.range(1));
  if (!file) {
    state.SkipWithError(TheFiles().error.c_str());
    return;
  }
  for (auto _ : state) {
    game::LevelLayout layout;
    std::string error;
    if (!game::ReadLevelFile(*file, layout, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(layout.points.data());
  }
  state.counters["per_road"] = PerRoad(state.range(0));
}

// Read, continued in the shipped design scene, saved, and the editor closed.
void BM_ContinueAndSave(benchmark::State& state) {
  Files& files = TheFiles();
  const std::filesystem::path* file = files.Level(state.range(0), state.range(1));
  if (!file) {
    state.SkipWithError(files.error.c_str());
    return;
  }
  const std::filesystem::path saved = files.dir / "saved.json";
  for (auto _ : state) {
    std::string error;
    game::LevelLayout layout;
    if (!game::ReadLevelFile(*file, layout, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    platform::HostConfig config;
    config.contentDir = RUNNER_CONTENT_DIR;
    config.settingsFile = files.dir / "settings.json";
    config.startScene = std::string(RUNNER_CONTENT_DIR) + "/scenes/Editor.json";
    config.checkAllScenes = false;
    config.screenWidth = 1280;
    config.screenHeight = 720;
    config.documentKinds = {game::LevelDocumentKind()};
    game::LevelSession session;
    auto host = std::make_unique<platform::Host>(config);
    game::RegisterBehaviours(host->Types());
    host->GetServices().Provide(&session);
    host->GetLog().SetDebugOut([](const std::string&) {});
    session.saveTo = saved;
    session.continueFrom = std::move(layout);
    if (!host->Start(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    host->RunFrame(kFrame);
    game::SplineTest* editor = host->ActiveScene().FindFirst<game::SplineTest>();
    if (!editor) {
      state.SkipWithError("no editor in the design scene");
      return;
    }
    editor->Save();
    for (int i = 0; i < kSaveFrames; ++i)
      host->RunFrame(kFrame);
    if (session.Saves() != 1) {
      state.SkipWithError(editor->SaveStatus().c_str());
      return;
    }
    host.reset();
  }
  state.counters["per_road"] = PerRoad(state.range(0));
}

}  // namespace

int main(int argc, char** argv) {
  // Each size's reference first, then the editor on the same file.
  // Items 0: one on each road; 20,000 is the format's most.
  const std::pair<int64_t, int64_t> sizes[] = {{256, 0}, {1024, 0}, {4096, 0}, {4096, 20000}};
  for (auto [roads, items] : sizes) {
    // Wall time: the save waits for its file to reach the disk.
    benchmark::RegisterBenchmark("BM_ReadLevel", BM_ReadLevel)
        ->ArgNames({"roads", "items"})
        ->Args({roads, items})
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ContinueAndSave", BM_ContinueAndSave)
        ->ArgNames({"roads", "items"})
        ->Args({roads, items})
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
