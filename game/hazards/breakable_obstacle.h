#pragma once
// The reaction of an obstacle that breaks: the intact version gives way to a broken one whose
// pieces are thrown apart, its two feet fall, and the character stumbles forward over it.
#include <string>
#include <string_view>
#include <vector>

#include "game/hazards/obstacle_if.h"
#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/vec3.h"
#include "platform/physics/rigid_body.h"
#include "platform/random/random.h"
#include "platform/scene/describe.h"

namespace game {

class BreakableObstacle : public platform::Behaviour, public ObstacleIF {
 public:
  static constexpr std::string_view kTypeName = "BreakableObstacle";
  static void Describe(platform::TypeBuilder<BreakableObstacle>& t);
  // Switching off the obstacle's own object (or a parent) would end its lose sequence.
  static bool Validate(const BreakableObstacle& b, std::string& field, std::string& reason);

  // How far the character stumbles ahead and down, and for how long.
  static constexpr float kStumbleAhead = 2;
  static constexpr float kStumbleDown = 0.58f;
  static constexpr float kStumbleSeconds = 1;
  static constexpr float kForce = 100;

  // One piece's push: three draws, in this order, a in -1..1, b in 1..2, c in -1..1, giving
  // 100 × (a, b, c) in world axes: always upwards, scattered sideways and along.
  static platform::Vec3 DrawForce(platform::Random& random);

  void Action() override;

  platform::ObjectRef breakablePlane;
  platform::ObjectRef plane;
  platform::Ref<platform::RigidBody> foot1;
  platform::Ref<platform::RigidBody> foot2;
  std::vector<platform::Ref<platform::RigidBody>> rigids;
  platform::Ref<platform::AudioSource> sound;
  const platform::AudioClip* breakSound = nullptr;
};

}  // namespace game
