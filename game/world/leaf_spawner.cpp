/*
 * Scatters pooled leaves around the spawner and sends them to points of a tree. Spawn places the
 * leaves and switches them on, then starts MoveDelay, which gives each one its target and soon
 * switches the spawner off. The list leafs carries the burst from one to the other. OnDisable
 * empties it and drops the tree, so the tree has to be set again before the next Spawn.
 */
#include "game/world/leaf_spawner.h"

#include <cmath>

#include "game/pool/object_pool.h"
#include "game/world/blend_tree_controller.h"
#include "game/world/tree_controller.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/log/log.h"
#include "platform/math/trig.h"
#include "platform/random/random.h"
#include "platform/scene/type_builder.h"

namespace game {

void LeafSpawner::Describe(platform::TypeBuilder<LeafSpawner>& t) {
  t.Field("leafCount", &LeafSpawner::leafCount).Range(0, 1000).Help("Leaves per burst.");
  t.State("leafs", &LeafSpawner::leafs);
  t.Field("controller", &LeafSpawner::controller)
      .Help("The tree whose clusters the leaves fly to.");
  t.Field("blendController", &LeafSpawner::blendController)
      .Help("Used without controller: the tree whose leaf points the leaves fly to.");
  t.Field("target", &LeafSpawner::target).Help("Used without a tree: they fly 2 units above it.");
  t.Operation("Spawn", &LeafSpawner::Spawn);
}

void LeafSpawner::OnCreate() {
  // A burst fills the list without allocating.
  leafs.reserve(static_cast<size_t>(leafCount > 0 ? leafCount : 0));
}

void LeafSpawner::OnDisable() {
  leafs.clear();
  // Its own object becomes the fallback target for a later burst that is given no tree.
  target = &GetObject();
  controller = nullptr;
  blendController = nullptr;
}

platform::Vec3 LeafSpawner::RandomCircle(platform::Vec3 center, float radius) {
  const float u = Service<platform::Random>().Value();
  // The factor turns degrees into radians. A u of 0.25 gives 90 degrees, where the sine is 1, so
  // the point lies one radius along +x.
  const float a = u * 360 * 0.017453292f;
  return {center.x + platform::Sin(a) * radius, center.y, center.z + platform::Cos(a) * radius};
}

void LeafSpawner::Spawn() {
  if (!ActiveAndEnabled()) {
    if (auto* log = GetScene().GetServices().Find<platform::Log>())
      log->Warning("LeafSpawner on " + GetObject().Path() +
                   ": Spawn called while it is switched off; no leaves");
    return;
  }
  ObjectPool* pool = ObjectPool::SharedInstance.Get();
  platform::Random& random = Service<platform::Random>();
  for (int32_t i = 0; pool && i < leafCount; ++i) {
    LeafMove* leaf = pool->GetPooledLeafMove();
    // The pool may have no leaf to give; the burst is then smaller.
    if (!leaf) continue;
    platform::Node& n = leaf->GetNode();
    // For a spawner at height 5 the ring lies at height 4, 3 units out.
    n.SetPosition(
        RandomCircle(GetNode().Position() - platform::Vec3{0, kRingDrop, 0}, kRingRadius));
    const auto x = static_cast<float>(random.Range(0, 360));
    const auto y = static_cast<float>(random.Range(0, 360));
    const auto z = static_cast<float>(random.Range(0, 360));
    n.SetEuler({x, y, z});
    // Switched on after it is placed; LeafMove then waits, as it has no target until MoveDelay
    // runs.
    leaf->GetObject().SetActive(true);
    leafs.push_back(leaf);
  }
  platform::BeginSequence(*this, MoveDelay());
}

namespace {

// A random point of a tree's list; none for an empty list.
const platform::SceneObject* RandomPoint(const std::vector<platform::ObjectRef>& points,
                                         platform::Random& random) {
  // An empty list has no valid index to draw.
  if (points.empty()) return nullptr;
  return points[static_cast<size_t>(random.Below(static_cast<int32_t>(points.size())))].Get();
}

}  // namespace

platform::Sequence LeafSpawner::MoveDelay() {
  platform::Random& random = Service<platform::Random>();
  for (const auto& ref : leafs) {
    LeafMove* leaf = ref.Get();
    if (!leaf) continue;
    // A tree without points counts as not set, so its leaves still have somewhere to go.
    const platform::SceneObject* point = nullptr;
    if (const TreeController* t = controller.Get()) point = RandomPoint(t->leafs, random);
    if (!point)
      if (const BlendTreeController* b = blendController.Get())
        point = RandomPoint(b->leafs, random);
    if (point) {
      // The position is copied now, so the leaf does not follow a point that moves later.
      leaf->GetTarget(point->GetNode().Position());
    } else {
      const platform::SceneObject* to = target.Get() ? target.Get() : &GetObject();
      leaf->GetTarget(to->GetNode().Position() + platform::Vec3{0, kAboveTarget, 0});
    }
  }
  co_await platform::WaitSeconds{kEndDelay};
  // The leaves hold their own targets by now and fly on without the spawner.
  GetObject().SetActive(false);
}

}  // namespace game
