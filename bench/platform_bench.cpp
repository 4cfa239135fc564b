// Figures of the host's per-frame work: behaviour dispatch, tweens, sequences, the heap
// allocations and time of a whole frame in a steady level of the shipped content, and a whole
// level played through by a scripted run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/editor/level_scene.h"
#include "game/flow/game_manager.h"
#include "game/register.h"
#include "game/runner/player_move.h"
#include "platform/frame/host.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"
#include "platform/tween/tween.h"
#include "support/alloc_count.h"

#ifndef RUNNER_CONTENT_DIR
#define RUNNER_CONTENT_DIR "content"
#endif

namespace {

// Per-item time, from the benchmark's own clock: shown in seconds with an SI prefix (n = ns).
benchmark::Counter PerItem(double itemsPerIteration) {
  return benchmark::Counter(itemsPerIteration, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

// Objects at the scene's root, each with one behaviour of type T.
template <class T>
std::vector<T*> AddObjects(platform::Scene& scene, int64_t count) {
  std::vector<T*> added;
  added.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i)
    added.push_back(&scene.AddBehaviour<T>(scene.CreateObject("object")));
  return added;
}

// ---------------------------------------------------------------------------------------------
// Frame dispatch.

struct Ticker : platform::Behaviour {
  static constexpr std::string_view kTypeName = "BenchTicker";
  void OnFrame() override { ++ticks; }
  uint64_t ticks = 0;
};

// Overrides no frame moment, so it never reaches the frame list.
struct Idle : platform::Behaviour {
  static constexpr std::string_view kTypeName = "BenchIdle";
};

struct DispatchFixture {
  platform::Scene scene{"Dispatch"};
  std::vector<Ticker*> tickers;

  DispatchFixture(int64_t ticking, int64_t idle) {
    // Tickers spread evenly among the idle objects, as a real scene would mix them in memory.
    const int64_t total = ticking + idle;
    for (int64_t i = 0; i < total; ++i) {
      if ((i + 1) * ticking / total > i * ticking / total)
        tickers.push_back(AddObjects<Ticker>(scene, 1).front());
      else
        AddObjects<Idle>(scene, 1);
    }
  }
  uint64_t Ticks() const {
    uint64_t sum = 0;
    for (const Ticker* t : tickers)
      sum += t->ticks;
    return sum;
  }
};

void BM_FrameDispatch(benchmark::State& state) {
  const int64_t ticking = state.range(0), idle = state.range(1);
  DispatchFixture f(ticking, idle);
  for (auto _ : state)
    f.scene.RunFrameStep();
  const uint64_t ticks = f.Ticks();
  benchmark::DoNotOptimize(ticks);
  if (ticks != static_cast<uint64_t>(ticking) * state.iterations())
    state.SkipWithError("a ticker missed frames");
  state.counters["per_frame_behaviour"] = PerItem(static_cast<double>(ticking));
  state.counters["per_behaviour"] = PerItem(static_cast<double>(ticking + idle));
  state.counters["frame_list"] = static_cast<double>(f.scene.FrameListSize());
}
BENCHMARK(BM_FrameDispatch)
    ->ArgNames({"frame", "idle"})
    ->Args({10000, 0})
    ->Args({100, 0})
    ->Args({100, 10000});

// The reference for the frame dispatch: the same number of objects, each made on its own as a
// behaviour is, called through a virtual function from a plain list of pointers.
struct BareTicker {
  virtual ~BareTicker() = default;
  virtual void OnFrame() { ++ticks; }
  uint64_t ticks = 0;
};
struct BareTickerNoisy final : BareTicker {
  void OnFrame() override { ticks += 2; }
};

void BM_VirtualCallLoop(benchmark::State& state) {
  const int64_t n = state.range(0);
  std::vector<std::unique_ptr<BareTicker>> owned;
  std::vector<BareTicker*> list;
  for (int64_t i = 0; i < n; ++i) {
    // Two kinds, so the call cannot be resolved once for the whole loop.
    owned.push_back(i % 7 == 0 ? std::make_unique<BareTickerNoisy>()
                               : std::make_unique<BareTicker>());
    list.push_back(owned.back().get());
  }
  for (auto _ : state)
    for (BareTicker* t : list)
      t->OnFrame();
  uint64_t sum = 0;
  for (const BareTicker* t : list)
    sum += t->ticks;
  benchmark::DoNotOptimize(sum);
  state.counters["per_behaviour"] = PerItem(static_cast<double>(n));
}
BENCHMARK(BM_VirtualCallLoop)->ArgName("calls")->Arg(10000)->Arg(100);

// ---------------------------------------------------------------------------------------------
// Tweens.

constexpr float kForever = 1e6f;  // seconds: no tween ends while measured
constexpr float kFrame = 1.0f / 60.0f;

struct TweenFixture {
  platform::Scene scene{"Tweens"};
  platform::Tweener tweener;
  float sink = 0;

  TweenFixture(int64_t floats, int64_t moves) {
    const int64_t objects = floats > moves ? floats : moves;
    std::vector<platform::SceneObject*> owners;
    owners.reserve(static_cast<size_t>(objects));
    for (int64_t i = 0; i < objects; ++i)
      owners.push_back(&scene.CreateObject("tweened"));
    for (int64_t i = 0; i < floats; ++i)
      tweener.Float(*owners[i], 0.0f, 1.0f, kForever, [this](float v) { sink += v; });
    for (int64_t i = 0; i < moves; ++i)
      tweener.Move(*owners[i], platform::Vec3{1.0f, 2.0f, 3.0f}, kForever);
  }
};

void BM_TweenUpdate(benchmark::State& state) {
  const int64_t floats = state.range(0), moves = state.range(1);
  TweenFixture f(floats, moves);
  for (auto _ : state)
    f.tweener.Update(kFrame);
  benchmark::DoNotOptimize(f.sink);
  if (f.tweener.RunningCount() != static_cast<size_t>(floats + moves))
    state.SkipWithError("a tween ended while measured");
  state.counters["per_tween"] = PerItem(static_cast<double>(floats + moves));
}
BENCHMARK(BM_TweenUpdate)
    ->ArgNames({"float", "move"})
    ->Args({10000, 0})
    ->Args({0, 10000})
    ->Args({10000, 10000})
    ->Unit(benchmark::kMicrosecond);

// The reference for the tween update: the same linear float changes kept in plain arrays, the
// elapsed time advanced and held at the duration, eased and written to where each one goes.
void BM_EasingLoop(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<double> elapsed(n, 0.0);
  std::vector<float> duration(n, kForever), from(n, 0.0f), to(n, 1.0f);
  std::vector<platform::Ease> ease(n, platform::Ease::kLinear);
  std::vector<float> out(n, 0.0f);
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) {
      elapsed[i] = std::min(elapsed[i] + kFrame, static_cast<double>(duration[i]));
      const float f = platform::ApplyEase(ease[i], static_cast<float>(elapsed[i] / duration[i]));
      out[i] = from[i] + (to[i] - from[i]) * f;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["per_tween"] = PerItem(static_cast<double>(n));
}
BENCHMARK(BM_EasingLoop)->ArgName("float")->Arg(10000)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// Sequences.

// A power of two, so the wake time a wait computes is exactly the next step's time.
constexpr double kSequenceStep = 1.0 / 64.0;

struct Waiter : platform::Behaviour {
  static constexpr std::string_view kTypeName = "BenchWaiter";
  platform::Sequence Loop() {
    for (;;) {
      co_await platform::WaitSeconds{static_cast<float>(kSequenceStep)};
      ++resumes;
    }
  }
  uint64_t resumes = 0;
};

struct SequenceFixture {
  platform::Services services;
  platform::Scheduler scheduler;
  platform::Scene scene{"Sequences", &services};
  std::vector<Waiter*> waiters;
  double now = 0;

  explicit SequenceFixture(int64_t count) {
    services.Provide<platform::Scheduler>(&scheduler);
    waiters = AddObjects<Waiter>(scene, count);
    for (Waiter* w : waiters)
      platform::BeginSequence(*w, w->Loop());
  }
  void Step() {
    now += kSequenceStep;
    scheduler.RunDue(now);
  }
  uint64_t Resumes() const {
    uint64_t sum = 0;
    for (const Waiter* w : waiters)
      sum += w->resumes;
    return sum;
  }
};

void BM_SequenceResume(benchmark::State& state) {
  const int64_t count = state.range(0);
  SequenceFixture f(count);
  for (auto _ : state)
    f.Step();
  if (f.Resumes() != static_cast<uint64_t>(count) * state.iterations())
    state.SkipWithError("a sequence was not due every step");
  state.counters["per_resume"] = PerItem(static_cast<double>(count));
}
BENCHMARK(BM_SequenceResume)->ArgName("sequences")->Arg(10000)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// A whole frame of the shipped game, in a level that has settled.

int allocationTraces = 0;  // --alloc_backtraces=N

constexpr double kHostFrame = 1.0 / 60.0;
constexpr int kMaxBootFrames = 600;
constexpr int kWarmUpFrames = 120;
constexpr const char* kSteadyScene = "Level1";

struct SteadyLevelFixture {
  std::filesystem::path settingsDir;
  std::unique_ptr<platform::Host> host;
  std::string error;

  SteadyLevelFixture() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "platform_bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      error = "cannot make a temporary settings folder";
      return;
    }
    settingsDir = pattern;
    platform::HostConfig config;
    config.contentDir = RUNNER_CONTENT_DIR;
    config.documentKinds = {game::LevelDocumentKind()};
    config.settingsFile = settingsDir / "settings.json";
    host = std::make_unique<platform::Host>(config);
    game::RegisterBehaviours(host->Types());
    // The game's log lines would land in the middle of the report.
    host->GetLog().SetDebugOut([](const std::string&) {});
    if (!host->Start(error)) return;
    int frames = 0;
    while (host->ActiveScene().Name() != kSteadyScene && frames++ < kMaxBootFrames)
      host->RunFrame(kHostFrame);
    if (host->ActiveScene().Name() != kSteadyScene) {
      error = std::string("the boot scene did not switch to ") + kSteadyScene;
      return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i)
      host->RunFrame(kHostFrame);
  }
  ~SteadyLevelFixture() {
    host.reset();
    std::error_code ec;
    if (!settingsDir.empty()) std::filesystem::remove_all(settingsDir, ec);
  }
  bool Ready() const { return error.empty(); }
};

// Argument 1 drags the pointer across the screen meanwhile, as a player steering does, so the
// input and interface ray test are counted too.
void BM_SteadyLevelFrame(benchmark::State& state) {
  const bool dragging = state.range(0) != 0;
  auto f = std::make_unique<SteadyLevelFixture>();
  if (!f->Ready()) {
    state.SkipWithError(f->error.c_str());
    return;
  }
  int sceneLoads = f->host->SceneLoads();
  int64_t warnings = 0, warningsAtStart = f->host->GetLog().WarningCount();
  int64_t restarts = 0;
  testsupport::ResetAllocCounts();
  testsupport::TraceAllocations(allocationTraces);
  int64_t frame = 0;
  for (auto _ : state) {
    // Dragging runs the level: once the character has finished or crashed, the level starts
    // again outside the clock, so the figure is a running level's frame and not, for most of
    // an hour of game time, the scene after the win.
    if (dragging) {
      const game::PlayerMove* p = game::PlayerMove::player.Get();
      if (p && (p->isFinish || p->isDead)) {
        state.PauseTiming();
        warnings += f->host->GetLog().WarningCount() - warningsAtStart;
        f = std::make_unique<SteadyLevelFixture>();
        if (!f->Ready()) {
          state.SkipWithError(f->error.c_str());
          return;
        }
        sceneLoads = f->host->SceneLoads();
        warningsAtStart = f->host->GetLog().WarningCount();
        frame = 0;
        ++restarts;
        state.ResumeTiming();
      }
    }
    // Only the frame itself is counted, never the benchmark library's own bookkeeping.
    testsupport::CountingScope counting;
    if (dragging) {
      platform::Input& input = f->host->GetInput();
      const int64_t phase = frame++ % 30;
      if (phase == 0)
        input.PointerDown(200, 800);
      else if (phase < 15)
        input.PointerMove(200.0f + 10.0f * static_cast<float>(phase), 800);
      else if (phase == 15)
        input.PointerUp();
    }
    f->host->RunFrame(kHostFrame);
  }
  const testsupport::AllocCounts counts = testsupport::CurrentAllocCounts();
  if (f->host->SceneLoads() != sceneLoads) state.SkipWithError("the level switched while measured");
  state.SetLabel(f->host->ActiveScene().Name());
  state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(counts.allocations),
                                                          benchmark::Counter::kAvgIterations);
  state.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(counts.bytes), benchmark::Counter::kAvgIterations);
  state.counters["objects"] = static_cast<double>(f->host->ActiveScene().ObjectCount());
  state.counters["restarts"] = static_cast<double>(restarts);
  state.counters["warnings"] =
      static_cast<double>(warnings + f->host->GetLog().WarningCount() - warningsAtStart);
}
BENCHMARK(BM_SteadyLevelFrame)->ArgName("dragging")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One physics step with a row of static trigger items and the character: a kinematic body on a
// child of an object moved every step, as the follower carries it. Argument 1 moves it (weaving
// through the lanes, entering items); 0 leaves it standing, the cost of a world at rest.
class EntryCounter : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "BenchEntryCounter";
  void OnTriggerEnter(platform::Collider&) override { ++entries; }
  int64_t entries = 0;
};

void BM_PhysicsStep(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  const bool moving = state.range(1) != 0;
  platform::Services services;
  platform::Physics physics;
  services.Provide<platform::Physics>(&physics);
  platform::FrameClock clock;
  platform::Scene scene("Bench", &services);
  scene.SetClock(&clock);
  for (int i = 0; i < items; ++i) {
    platform::SceneObject& item = scene.CreateObject("Item");
    item.GetNode().SetPosition({static_cast<float>(i % 3) - 1.0f, 1, 2.0f + 0.5f * i});
    auto& c = scene.AddBehaviour<platform::BoxCollider>(item);
    c.SetEnabled(false);
    c.size = {0.4f, 0.4f, 0.4f};
    c.isTrigger = true;
    c.SetEnabled(true);
  }
  platform::SceneObject& runner = scene.CreateObject("Runner");
  platform::SceneObject& character = scene.CreateObject("Character", &runner);
  character.GetNode().SetLocalPosition({0, 1, 0});
  auto& body = scene.AddBehaviour<platform::RigidBody>(character);
  body.SetEnabled(false);
  body.isKinematic = true;
  body.SetEnabled(true);
  scene.AddBehaviour<platform::SphereCollider>(character);
  auto& counter = scene.AddBehaviour<EntryCounter>(character);
  scene.RunFirstActives();
  const float length = 0.5f * static_cast<float>(items) + 4;
  int64_t step = 0;
  float dir = 1;
  testsupport::ResetAllocCounts();
  for (auto _ : state) {
    testsupport::CountingScope counting;
    if (moving) {
      platform::Vec3 p = runner.GetNode().Position();
      if (p.z > length || p.z < 0) dir = -dir;
      const float lane = static_cast<float>((step / 40) % 3) - 1.0f;
      runner.GetNode().SetPosition({lane, 0, p.z + dir * 0.19f});
    }
    physics.Step(clock.fixedStep);
    physics.DeliverTriggerEntries();
    ++step;
  }
  state.counters["entries"] = static_cast<double>(counter.entries);
  state.counters["allocs_per_step"] =
      benchmark::Counter(static_cast<double>(testsupport::CurrentAllocCounts().allocations),
                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsStep)
    ->ArgNames({"items", "moving"})
    ->Args({300, 0})
    ->Args({300, 1})
    ->Args({3000, 1})
    ->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// The draw list of a frame: 100 props in view, and `hidden` more behind the camera, each a
// renderer of one shared box, among as many objects without one. The figure is the frame's time
// over the 100-prop scene's (hidden:0, the reference in the same run), per hidden prop.

// walk:1 instead times only the walk of the whole scene for its renderers that the draw list
// made before it kept a list of them: what each hidden prop used to cost before any culling.
void BM_DrawListHidden(benchmark::State& state) {
  const int64_t hidden = state.range(0);
  const bool walk = state.range(1) != 0;
  platform::Scene scene("Props");
  platform::Mesh box;
  box.Resize(8, 36);
  for (size_t i = 0; i < 8; ++i)
    box.EditPositions()[i] = {i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f};
  for (size_t i = 0; i < 36; ++i)
    box.EditIndices()[i] = static_cast<uint32_t>(i % 8);
  box.MarkChanged();
  platform::Material material;
  auto& camera = scene.AddBehaviour<platform::Camera>(scene.CreateObject("Camera"));
  camera.main = true;
  auto prop = [&](platform::Vec3 at) {
    platform::SceneObject& o = scene.CreateObject("Prop");
    o.GetNode().SetPosition(at);
    auto& r = scene.AddBehaviour<platform::MeshRenderer>(o);
    r.materials = {&material};
    r.SetMesh(&box);
    scene.CreateObject("Plain", &o);
  };
  for (int i = 0; i < 100; ++i)
    prop({static_cast<float>(i % 10) - 5, 0, 10.0f + static_cast<float>(i / 10)});
  for (int64_t i = 0; i < hidden; ++i)
    prop({static_cast<float>(i % 50) - 25, 0, -5.0f - static_cast<float>(i / 50)});
  platform::DrawList list;
  list.Build(scene, camera, 16.0f / 9.0f);
  std::vector<platform::Renderer*> found;
  found.reserve(static_cast<size_t>(hidden) + 100);
  for (auto _ : state) {
    if (walk) {
      found.clear();
      scene.FindAll<platform::Renderer>(found);
      benchmark::DoNotOptimize(found.data());
    } else {
      list.Build(scene, camera, 16.0f / 9.0f);
      benchmark::DoNotOptimize(list.Items().data());
    }
  }
  state.counters["drawn"] = list.Stats().items;
  state.counters["objects"] = static_cast<double>(scene.ObjectCount());
}
BENCHMARK(BM_DrawListHidden)
    ->ArgNames({"hidden", "walk"})
    ->Args({0, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond);

// The shipped level 1 played through by the shipped scripted run, from its first frame until the
// character stands at the end of the road: simulated frames per second of wall time, and the heap
// allocations of the frames in which the character runs (the level is loaded before the clock
// starts).
void BM_ScriptedLevelRun(benchmark::State& state) {
  platform::InputTimeline timeline;
  std::string error;
  if (!platform::InputTimeline::Load(std::string(RUNNER_CONTENT_DIR) + "/inputs/Level1Run.json",
                                     timeline, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "platform_bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    state.SkipWithError("cannot make a temporary settings folder");
    return;
  }
  const std::filesystem::path settingsDir = pattern;
  int64_t frames = 0, runningFrames = 0;
  uint64_t allocations = 0, bytes = 0, otherAllocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    platform::InputTimeline script = timeline;
    platform::HostConfig config;
    config.contentDir = RUNNER_CONTENT_DIR;
    config.documentKinds = {game::LevelDocumentKind()};
    config.settingsFile = settingsDir / "settings.json";
    config.startScene = kSteadyScene;
    config.checkAllScenes = false;
    auto host = std::make_unique<platform::Host>(config);
    game::RegisterBehaviours(host->Types());
    host->GetLog().SetDebugOut([](const std::string&) {});
    if (!host->Start(error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    host->SetTimeline(&script);
    host->RunFrame(kHostFrame);  // first actives: the level is set up
    auto* player = game::PlayerMove::player.Get();
    platform::PathFollower* follower = player ? player->splineFollower.Get() : nullptr;
    if (!follower) {
      state.SkipWithError("no character on a path follower in the level");
      break;
    }
    state.ResumeTiming();
    testsupport::ResetAllocCounts();
    testsupport::TraceAllocations(allocationTraces);
    // Until the outcome's panel shows (the finish line stops the character short of the end).
    const game::GameManager* gm = game::GameManager::gm.Get();
    // Frames in which the character runs are counted apart from the rest (the wait for the first
    // press, the finale and the outcome's report).
    while (!(gm && gm->Settled()) && !follower->AtEnd() && frames < 1000000) {
      const bool running = player->IsStarted() && !player->isDead && !player->isFinish;
      const testsupport::AllocCounts before = testsupport::CurrentAllocCounts();
      {
        testsupport::CountingScope counting;
        host->RunFrame(kHostFrame);
      }
      const testsupport::AllocCounts after = testsupport::CurrentAllocCounts();
      ++frames;
      if (running) {
        ++runningFrames;
        allocations += after.allocations - before.allocations;
        bytes += after.bytes - before.bytes;
      } else {
        otherAllocations += after.allocations - before.allocations;
      }
    }
    state.PauseTiming();
    host.reset();
    state.ResumeTiming();
  }
  std::error_code ec;
  std::filesystem::remove_all(settingsDir, ec);
  state.counters["sim_frames_per_s"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["frames"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  state.counters["allocs_per_running_frame"] =
      static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(runningFrames, 1));
  state.counters["bytes_per_running_frame"] =
      static_cast<double>(bytes) / static_cast<double>(std::max<int64_t>(runningFrames, 1));
  state.counters["allocs_outside_the_run"] =
      benchmark::Counter(static_cast<double>(otherAllocations), benchmark::Counter::kAvgIterations);
  state.counters["running_frames"] =
      benchmark::Counter(static_cast<double>(runningFrames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ScriptedLevelRun)->Unit(benchmark::kMillisecond)->Iterations(5);

// Takes this program's own flag out of argv before the benchmark library sees it.
void TakeOwnFlags(int& argc, char** argv) {
  constexpr std::string_view kTraces = "--alloc_backtraces=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a.substr(0, kTraces.size()) == kTraces)
      allocationTraces = std::atoi(argv[i] + kTraces.size());
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  TakeOwnFlags(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (allocationTraces > 0) testsupport::PrintAllocationTraces(stderr);
  return 0;
}
