// The cost of one frame of the world's colour transition: every prop (leaf-cluster trees,
// flowers, tinted props, in equal shares) follows the mood value, next to a plain loop that
// computes the same colour blends (and the trees' scales and flowers' weights) into an array.
// The ratio of the two is the figure to watch.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "game/register.h"
#include "game/world/change_mat_color.h"
#include "game/world/flower_controller.h"
#include "game/world/nature_controller.h"
#include "game/world/tree_controller.h"
#include "platform/core/scene.h"
#include "platform/random/random.h"
#include "platform/render/material.h"
#include "platform/render/mesh_generator.h"
#include "platform/render/render_settings.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/render/toon_tints.h"
#include "platform/sequence/sequence.h"
#include "platform/tween/tween.h"
#include "support/alloc_count.h"

namespace {

// Turns a count of items per iteration into the time one item takes. The rate flag multiplies the
// count by the iterations and divides by the elapsed time, and kInvert takes the reciprocal. With
// 1000 props and 50 µs a frame, the rate is 2e7 a second and the counter reads 5e-8 s, or 50 ns a
// prop.
benchmark::Counter PerItem(double itemsPerIteration) {
  return benchmark::Counter(itemsPerIteration, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

// Indexed as main, highlight, shadow; Tint and the plain loop both rely on kGood keeping the same
// order.
const platform::ColorRGBA kBad[3] = {
    {0.4f, 0.3f, 0.2f, 1}, {0.5f, 0.4f, 0.3f, 1}, {0.2f, 0.1f, 0.1f, 1}};
const platform::ColorRGBA kGood[3] = {
    {0.2f, 0.7f, 0.2f, 1}, {0.6f, 0.9f, 0.4f, 1}, {0.1f, 0.4f, 0.1f, 1}};

// Works for any behaviour with these six colour fields, so the three prop kinds all blend between
// the same pairs.
template <class T>
void Tint(T& p) {
  p.bColor = kBad[0];
  p.bHighlightColor = kBad[1];
  p.bShadowColor = kBad[2];
  p.gColor = kGood[0];
  p.gHighlightColor = kGood[1];
  p.gShadowColor = kGood[2];
}

// A level's world made in code: the props, then the controller that finds them.
struct World {
  // The services come first, then the props, then the controller. Kinds go by i % 3, so 1000 props
  // make 334 trees, 333 flowers and 333 tinted props. The services and renderers hold addresses of
  // this object's own members, so a World must stay where it was built.
  explicit World(int64_t props) {
    services.Provide<platform::Tweener>(&tweener);
    services.Provide<platform::Scheduler>(&scheduler);
    services.Provide<platform::RenderSettings>(&settings);
    services.Provide<platform::Random>(&random);
    services.Provide<platform::ToonTints>(&tints);
    for (platform::Material* m : {&sky, &mountain, &water, &leaf, &bark, &petal, &rock})
      m->SetMainColor(kGood[0]);
    platform::ShapePart petals;
    petals.shape = platform::ShapeKind::kSphere;
    petals.morphScale = {0.5f, 0.5f, 0.5f};
    platform::BuildShapeMesh({petals}, flowerMesh);
    // Renderers, leaves and colours are filled in only after AddBehaviour returns, so the hold
    // lasts until every prop and the controller are wired.
    scene.HoldMoments();
    for (int64_t i = 0; i < props; ++i) {
      platform::SceneObject& o = scene.CreateObject("Prop");
      switch (i % 3) {
        case 0: {
          auto& r = scene.AddBehaviour<platform::MeshRenderer>(o);
          r.materials = {&bark};
          auto& t = scene.AddBehaviour<game::TreeController>(o);
          t.myRenderer = &r;
          for (int c = 0; c < 3; ++c)
            t.leafs.push_back(&scene.CreateObject("Leaves", &o));
          Tint(t);
          break;
        }
        case 1: {
          auto& r = scene.AddBehaviour<platform::SkinnedMeshRenderer>(o);
          r.materials = {&bark, &leaf, &petal};
          r.SetMesh(&flowerMesh);
          auto& f = scene.AddBehaviour<game::FlowerController>(o);
          f.myRenderer = &r;
          Tint(f);
          break;
        }
        default: {
          auto& r = scene.AddBehaviour<platform::MeshRenderer>(o);
          r.materials = {&rock};
          auto& c = scene.AddBehaviour<game::ChangeMatColor>(o);
          c.myRenderer = &r;
          Tint(c);
        }
      }
    }
    platform::SceneObject& n = scene.CreateObject("NatureController");
    nature = &scene.AddBehaviour<game::NatureController>(n);
    nature->skyBox = &sky;
    nature->mountainMat = &mountain;
    nature->waterMat = &water;
    nature->greenLeafMat = &leaf;
    scene.ReleaseMoments();
  }
  // Keeps a transition running: a new one whenever the last has ended.
  void Frame() {
    if (!tweener.IsTweening(nature->GetObject())) nature->Check(toggle ? 100 : 0, false);
    toggle = !toggle;
    // A fixed step, not wall time, keeps the work independent of the machine's speed. It is small
    // so that a transition spans many frames: a tween of length 1 takes about 10,000 updates.
    tweener.Update(1e-4);
  }

  platform::ToonTints tints;  // the host's, outliving the scene
  platform::Services services;
  platform::Tweener tweener;
  platform::Scheduler scheduler;
  platform::RenderSettings settings;
  platform::Random random{1};
  platform::Material sky, mountain, water, leaf, bark, petal, rock;
  platform::Mesh flowerMesh;
  // Declared after the services, materials and mesh its objects point at, so it is destroyed
  // before them.
  platform::Scene scene{"World", &services};
  game::NatureController* nature = nullptr;
  bool toggle = false;
};

void BM_TransitionFrame(benchmark::State& state) {
  const int64_t props = state.range(0);
  World world(props);
  for (int i = 0; i < 100; ++i)
    world.Frame();
  // Building the world and the 100 warm-up frames allocate too; the reset leaves them out of the
  // count.
  testsupport::ResetAllocCounts();
  {
    // The scope closes before the counters below are written, as adding those can itself allocate.
    testsupport::CountingScope counting;
    for (auto _ : state)
      world.Frame();
  }
  state.counters["per_prop"] = PerItem(static_cast<double>(props));
  // A total over all measured frames, not a figure per frame.
  state.counters["allocs"] = static_cast<double>(testsupport::CurrentAllocCounts().allocations);
}
BENCHMARK(BM_TransitionFrame)
    ->ArgName("props")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

// The same blends, straight into an array: what the transition's arithmetic costs alone.
void BM_PlainBlendLoop(benchmark::State& state) {
  const int64_t props = state.range(0);
  struct Prop {
    platform::ColorRGBA bad[3], good[3];
  };
  std::vector<Prop> in(static_cast<size_t>(props));
  for (Prop& p : in)
    for (int k = 0; k < 3; ++k) {
      p.bad[k] = kBad[k];
      p.good[k] = kGood[k];
    }
  // Prop i owns slots 3i to 3i + 2 in both arrays. In extras a tree fills all three, a flower only
  // the first and a tinted prop none.
  std::vector<platform::ColorRGBA> colors(static_cast<size_t>(props) * 3);
  std::vector<float> extras(static_cast<size_t>(props) * 3);
  float t = 0;
  for (auto _ : state) {
    // Climbs from 0 to 1 by the same step as World::Frame, then starts again at 0.
    t = t >= 1 ? 0 : t + 1e-4f;
    for (size_t i = 0; i < in.size(); ++i) {
      for (int k = 0; k < 3; ++k)
        colors[i * 3 + static_cast<size_t>(k)] = platform::Lerp(in[i].bad[k], in[i].good[k], t);
      if (i % 3 == 0)
        for (int c = 0; c < 3; ++c)
          extras[i * 3 + static_cast<size_t>(c)] = t;  // the clusters' scale
      else if (i % 3 == 1)
        extras[i * 3] = 100 - t * 100;  // the flower's weight
    }
    // Nothing reads the arrays afterwards, so without these three calls the compiler could drop
    // the blends being timed.
    benchmark::DoNotOptimize(colors.data());
    benchmark::DoNotOptimize(extras.data());
    benchmark::ClobberMemory();
  }
  state.counters["per_prop"] = PerItem(static_cast<double>(props));
}
BENCHMARK(BM_PlainBlendLoop)
    ->ArgName("props")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
