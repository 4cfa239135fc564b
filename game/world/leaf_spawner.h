#pragma once
// A burst of pooled leaves that gather into a tree's foliage: Spawn scatters them on a ring
// around and below the spawner, gives each a point of the tree to fly to, and the spawner
// switches itself off a moment later, forgetting its tree and its leaves.
#include <cstdint>
#include <string_view>
#include <vector>

#include "game/world/leaf_move.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/vec3.h"
#include "platform/scene/describe.h"
#include "platform/sequence/sequence.h"

namespace game {

class TreeController;
class BlendTreeController;

class LeafSpawner : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "LeafSpawner";
  static void Describe(platform::TypeBuilder<LeafSpawner>& t);
  static constexpr float kRingRadius = 3;
  static constexpr float kRingDrop = 1;
  static constexpr float kAboveTarget = 2;
  static constexpr float kEndDelay = 0.05f;

  LeafSpawner() : leafCount(20) {}

  void OnCreate() override;
  void OnDisable() override;

  // One burst. On a spawner that is switched off it does nothing but say so.
  void Spawn();

  int32_t leafCount;
  std::vector<platform::Ref<LeafMove>> leafs;
  platform::Ref<TreeController> controller;
  platform::Ref<BlendTreeController> blendController;
  platform::ObjectRef target;

  // A uniform random point on the horizontal circle of `radius` around `center`.
  platform::Vec3 RandomCircle(platform::Vec3 center, float radius);

 private:
  platform::Sequence MoveDelay();
};

}  // namespace game
