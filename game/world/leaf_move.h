#pragma once
// One pooled falling leaf: switched on without a target it waits; given one it flies there in a
// straight line, spinning, at its own speed, and switches itself off (back to the pool) within
// 1 unit of it.
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/math/vec3.h"
#include "platform/scene/describe.h"

namespace game {

class LeafMove : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "LeafMove";
  static void Describe(platform::TypeBuilder<LeafMove>& t);
  // Close enough to its point to count as arrived.
  static constexpr float kArrival = 1;

  void OnEnable() override;
  void OnFrame() override;
  void OnDisable() override;

  void GetTarget(platform::Vec3 _target);

  bool HasTarget() const { return hasTarget; }
  platform::Vec3 TargetPos() const { return targetPos; }
  float Speed() const { return speed; }
  platform::Vec3 Rot() const { return rot; }

 private:
  bool hasTarget = false;
  platform::Vec3 targetPos;
  float speed = 0;
  platform::Vec3 rot;
};

}  // namespace game
