// What a player's machine feels: frames of level 1 drawn at 1280x720 (on Mesa's software
// renderer here), the time from launch to the first frame on screen (beside a bare SDL window's),
// and the peak memory of a run in a window.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/runner/autoplay.h"
#include "apps/runner/window_app.h"
#include "game/editor/level_scene.h"
#include "game/register.h"
#include "platform/app/sdl/offscreen_target.h"
#include "platform/app/sdl/window.h"
#include "platform/frame/host.h"
#include "platform/render/gl/scene_renderer.h"
#include "platform/ui/gl/ui_renderer.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "window_bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return std::filesystem::temp_directory_path();
  return pattern;
}

// The calling thread's CPU time: what the main thread spends, whatever the rasteriser's threads
// do beside it.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * double(v.size() - 1) + 0.5));
  return v[i];
}

// Frames of a scene (a shipped one's name or a level file) played by the demo mode, every frame
// simulated and drawn (scene, then interface) and finished (glFinish), so the time is the whole
// frame's. `cpu_ms` is the main thread's own time per frame (the software rasteriser's threads do
// the pixels).
void PlayFrames(benchmark::State& state, const std::string& startScene, int width, int height,
                bool clouds) {
  platform::sdl::Window window;
  std::string error;
  if (!window.Open({.width = width, .height = height, .offscreen = true}, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  platform::gl::SceneRenderer scene;
  platform::gl::UiRenderer ui;
  runner::FramePainter painter(scene, ui);
  platform::sdl::OffscreenTarget target;
  if (painter.Init(RUNNER_CONTENT_DIR, error) != 0 || !target.Create(width, height, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::filesystem::path dir = TempDir();
  platform::HostConfig config;
  config.contentDir = RUNNER_CONTENT_DIR;
  config.documentKinds = {game::LevelDocumentKind()};
  config.settingsFile = dir / "settings.json";
  config.startScene = startScene;
  config.screenWidth = width;
  config.screenHeight = height;
  config.checkAllScenes = false;
  platform::Host h(config);
  game::RegisterBehaviours(h.Types());
  h.GetLog().SetDebugOut({});
  if (!h.Start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  if (!clouds)
    if (platform::SceneObject* deck = h.ActiveScene().FindObject("World/Clouds"))
      deck->SetActive(false);
  runner::Autoplay autoplay(h);
  target.Bind();
  std::vector<double> ms, cpu, calls;
  ms.reserve(4096);
  cpu.reserve(4096);
  calls.reserve(4096);
  double drawCalls = 0, triangles = 0, particleCalls = 0, items = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const double c0 = ThreadCpuMs();
    autoplay.BeforeFrame();
    h.RunFrame(1.0 / 60.0);
    painter.Paint(h, window, width, height);
    cpu.push_back(ThreadCpuMs() - c0);
    glFinish();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    drawCalls += painter.LastDrawCalls();
    calls.push_back(painter.LastDrawCalls());
    particleCalls += scene.LastStats().particleCalls;
    triangles += scene.LastStats().triangles;
    items += scene.LastStats().items;
  }
  const double n = static_cast<double>(ms.size());
  state.counters["median_ms"] = Percentile(ms, 0.5);
  state.counters["p99_ms"] = Percentile(ms, 0.99);
  state.counters["cpu_median_ms"] = Percentile(cpu, 0.5);
  state.counters["cpu_p99_ms"] = Percentile(cpu, 0.99);
  state.counters["draw_calls"] = drawCalls / n;
  state.counters["draw_calls_median"] = Percentile(calls, 0.5);
  state.counters["draw_calls_max"] = Percentile(calls, 1);
  state.counters["particle_calls"] = particleCalls / n;
  state.counters["triangles"] = triangles / n;
  state.counters["items"] = items / n;
  std::filesystem::remove_all(dir);
}

// Level 1; `clouds:0` switches the cloud deck off, the reference for what the deck costs.
void BM_LevelOneFrame(benchmark::State& state) {
  PlayFrames(state, "Level1", static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
             state.range(2) != 0);
}
// 600 frames: ten seconds of play, from the idle start through the first items and turns.
BENCHMARK(BM_LevelOneFrame)
    ->ArgNames({"w", "h", "clouds"})
    ->Args({1280, 720, 1})
    ->Args({1280, 720, 0})
    ->Args({540, 960, 1})
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

// A straight road of `road` units with `items` items spread over its lanes, as
// bench/scale_levels.py writes it (the same templates, in turn, on the three lanes).
nlohmann::json GeneratedLevel(int road, int items) {
  const char* templates[] = {"templates/items/NaturalItem.json", "templates/items/HarmfulItem.json",
                             "templates/hazards/BlockObstacle.json"};
  const double lanes[] = {-1.5, 0.0, 1.5};
  const int roads = std::max(1, road / 20);
  nlohmann::json points = nlohmann::json::array();
  for (int k = 0; k < 2 * roads; ++k)
    points.push_back({0.0, 0.0, 10.0 * k});
  const double end = 10.0 * (2 * roads - 1);
  nlohmann::json kinds[3];
  for (auto& k : kinds)
    k = nlohmann::json::array();
  for (int i = 0; i < items; ++i) {
    const double z = 30.0 + (end - 40.0) * i / std::max(1, items);
    kinds[i % 3].push_back({{"position", {lanes[i % 3], 0.05, std::round(z * 1e4) / 1e4}},
                            {"rotation", {0.0, 0.0, 0.0, 1.0}}});
  }
  nlohmann::json level = {{"format", 1},
                          {"kind", "level"},
                          {"roads", nlohmann::json::array()},
                          {"points", points},
                          {"endPlatform",
                           {{"position", {0.0, 0.05, end}},
                            {"rotation", {0.0, 0.0, 0.0, 1.0}},
                            {"template", "templates/editor/EndPlatform.json"}}},
                          {"items", nlohmann::json::array()}};
  for (int r = 0; r < roads; ++r)
    level["roads"].push_back({{"direction", "forward"}, {"length", 20}, {"rise", 0}});
  for (int t = 0; t < 3; ++t)
    if (!kinds[t].empty())
      level["items"].push_back({{"template", templates[t]}, {"positions", kinds[t]}});
  return level;
}

// The 2,000-unit road with 20,000 items (about 74,000 renderers) at 1280x720, beside the same
// road without items in the same run: two seconds of play from the start.
void BM_BigLevelFrame(benchmark::State& state) {
  const std::filesystem::path dir = TempDir();
  const std::filesystem::path file = dir / "level.json";
  {
    std::ofstream out(file);
    out << GeneratedLevel(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  }
  PlayFrames(state, file.string(), 1280, 720, true);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BigLevelFrame)
    ->ArgNames({"road", "items"})
    ->Args({2000, 0})
    ->Args({2000, 20000})
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond);

// The game binary: the one built beside this bench, or WINDOW_BENCH_RUNNER (another build's,
// for a before-and-after in the same minutes).
std::string RunnerBinary() {
  const char* other = getenv("WINDOW_BENCH_RUNNER");
  return other && *other ? other : RUNNER_BINARY;
}

// Runs a program with SDL's offscreen video driver; wall time and the child's peak resident
// memory.
bool RunProgram(const std::vector<std::string>& argv, double& seconds, long& peakKb) {
  std::vector<std::string> copy = argv;
  std::vector<char*> a;
  for (auto& s : copy)
    a.push_back(s.data());
  a.push_back(nullptr);
  std::vector<std::string> envs = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
  for (char** e = environ; *e; ++e)
    envs.emplace_back(*e);
  std::vector<char*> e;
  for (auto& s : envs)
    e.push_back(s.data());
  e.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const auto t0 = Clock::now();
  const bool spawned = posix_spawn(&pid, a[0], &fa, nullptr, a.data(), e.data()) == 0;
  posix_spawn_file_actions_destroy(&fa);
  if (!spawned) return false;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  peakKb = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RunGame(const std::vector<std::string>& args, double& seconds, long& peakKb) {
  std::vector<std::string> argv = {RunnerBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, seconds, peakKb);
}

// From launch to the first frame drawn: the binary opens its window, reads the build list and
// level 1, draws one frame and exits (the exit is included). Each iteration also runs
// bare_window, a program that only opens an SDL window with the game's OpenGL context, clears
// and swaps one frame and exits: `reference_ms`, the floor a launch cannot go under here, taken
// turn about with the game's so both see the same load.
void BM_StartupToFirstFrame(benchmark::State& state) {
  const std::filesystem::path dir = TempDir();
  std::vector<double> game, bare;
  long peak = 0;
  for (auto _ : state) {
    double s = 0, b = 0;
    if (!RunGame({"play", "--scene", "Level1", "--seconds", "0.001", "--mute", "--settings",
                  (dir / "settings.json").string()},
                 s, peak)) {
      state.SkipWithError("runner play failed");
      break;
    }
    if (!RunProgram({BARE_WINDOW_BINARY}, b, peak)) {
      state.SkipWithError("bare_window failed");
      break;
    }
    game.push_back(1000 * s);
    bare.push_back(1000 * b);
  }
  state.counters["startup_ms"] = Percentile(game, 0.5);
  state.counters["startup_min_ms"] = Percentile(game, 0);
  state.counters["reference_ms"] = Percentile(bare, 0.5);
  state.counters["over_reference_ms"] = Percentile(game, 0.5) - Percentile(bare, 0.5);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartupToFirstFrame)->Iterations(9)->Unit(benchmark::kMillisecond);

// The peak resident memory of eight seconds of level 1 played in a window by the demo mode.
void BM_PeakMemory(benchmark::State& state) {
  const std::filesystem::path dir = TempDir();
  long peak = 0;
  for (auto _ : state) {
    double s = 0;
    if (!RunGame({"play", "--scene", "Level1", "--seconds", "8", "--autoplay", "--mute", "--size",
                  "1280x720", "--settings", (dir / "settings.json").string()},
                 s, peak)) {
      state.SkipWithError("runner play failed");
      break;
    }
  }
  state.counters["peak_rss_mb"] = double(peak) / 1024.0;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
