#pragma once
// The player character: waits idle until the first touch, then runs along the path on its
// parent's path follower while drags steer it sideways; collects items, keeps the nature score
// and the balance bar, and lets the look and the world follow the score.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/runner/player_transformation.h"
#include "game/runner/slider_switcher.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/color.h"
#include "platform/math/vec3.h"
#include "platform/path/path.h"
#include "platform/path/path_follower.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/describe.h"
#include "platform/sequence/sequence.h"

namespace game {

class NatureController;

class PlayerMove : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "PlayerMove";
  static void Describe(platform::TypeBuilder<PlayerMove>& t);
  static bool Validate(const PlayerMove& p, std::string& field, std::string& reason);
  // The follower that carries the character, on its parent; warned about once when missing.
  static platform::PathFollower* FollowerOf(const platform::SceneObject& character);

  // The single instance; the last one created wins.
  static platform::Ref<PlayerMove> player;

  // Steering never takes the character further than this from the path, either side.
  static constexpr float kRoadHalfWidth = 2.3f;
  // A drag shorter than this, in pixels, is a touch, not a steer.
  static constexpr float kDragThreshold = 30;

  void OnCreate() override;
  void OnFirstActive() override;
  void OnFrame() override;
  void OnTriggerEnter(platform::Collider& other) override;

  void LookTarget(platform::Vec3 _lookTarget, platform::SceneObject& guard);

  // The lateral speed for a distance d to the target: 3 or 6 per unit of distance, between
  // 0.5 and 3 units of distance.
  static float SteerSpeed(float d);

  int32_t balance = 0;
  platform::Ref<PlayerTransformation> transformation;
  float sensitivity = 0;
  float maxDistance = 0;
  float moveSpeed = 0;
  bool isDie = false;
  platform::Ref<platform::Animator> anim;
  platform::ObjectRef targetObject;
  platform::Ref<platform::PathFollower> splineFollower;
  float followSpeed = 0;
  platform::ObjectRef playerCanvas;
  bool isDead = false;
  bool isFinish = false;
  platform::Ref<platform::AudioSource> sound;
  const platform::AudioClip* transformationSound = nullptr;
  const platform::AudioClip* collectRedItemSound = nullptr;
  const platform::AudioClip* collectGreenItemSound = nullptr;
  int32_t neededPoint = 0;
  int32_t oneObjectPoint = 0;
  platform::ColorRGBA barGreenColor;
  platform::ColorRGBA barRedColor;

  bool IsStarted() const { return isStarted; }
  int32_t OldBalance() const { return oldBalance; }

 private:
  void ResetPos();
  void Collect(platform::SceneObject& item, bool green);
  void UpdateBar();
  void EvaluateThresholds();
  platform::Sequence EffectDelay(platform::ObjectRef _item);

  platform::Ref<platform::RigidBody> rb;
  platform::Vec3 mousePos;
  platform::Vec3 mouseStartPos;
  platform::Vec3 playerStartPos;
  platform::Vec3 targetPos;
  platform::Vec3 lookObject;
  float distance = 0;
  platform::Vec3 targetStartPos;
  platform::Ref<platform::Path> spline;
  bool isStarted = false;
  int32_t oldBalance = 0;
  platform::Ref<NatureController> natureController;
  platform::Ref<SliderSwitcher> sliderSwitcher;
};

}  // namespace game
