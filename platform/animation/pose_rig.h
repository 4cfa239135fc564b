#pragma once
// Poses a low-poly character made of child objects (hips, torso, head, two arms, two legs) from
// the state its Animator is in: each state maps to one of a few built-in poses, and the rig turns
// the joints each frame, blending into a new pose over a short time. A joint's pose turns it from
// the rotation it has in the file (its rest), so a slumped or proud look keeps its stance; the
// hips also bob from their rest place.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/quat.h"
#include "platform/math/vec3.h"
#include "platform/scene/describe.h"
#include "platform/scene/enum_names.h"

namespace platform {

class Animator;

enum class PoseKind : int32_t { kIdle, kRun, kJump, kFall, kStumble, kDance, kWin, kKnockdown };

template <>
struct EnumNames<PoseKind> {
  static constexpr std::pair<PoseKind, const char*> kNames[] = {
      {PoseKind::kIdle, "idle"},       {PoseKind::kRun, "run"},
      {PoseKind::kJump, "jump"},       {PoseKind::kFall, "fall"},
      {PoseKind::kStumble, "stumble"}, {PoseKind::kDance, "dance"},
      {PoseKind::kWin, "win"},         {PoseKind::kKnockdown, "knockdown"}};
};

// Which pose an animator state shows.
struct PoseMapping {
  std::string state;
  PoseKind pose = PoseKind::kIdle;
  static void DescribeRecord(RecordBuilder<PoseMapping>& r);
};

enum class PoseJoint : int32_t { kHips, kTorso, kHead, kLeftArm, kRightArm, kLeftLeg, kRightLeg };
inline constexpr int32_t kPoseJoints = 7;

// A pose at one moment: each joint's turn from its rest (Euler degrees: +x pitches forward, +z
// rolls towards the character's left, so a left arm spreads with -z and a right arm with +z), and
// the hips' shift from their rest place.
struct PoseFrame {
  std::array<Vec3, kPoseJoints> angles{};
  Vec3 hipsShift;
};

// The knockdown takes this long to reach the ground, and lowers the hips by this much to lie
// there: from their rest at the height of a standing character's hips to half a body's depth.
inline constexpr float kKnockdownSeconds = 0.45f;
inline constexpr float kKnockdownDrop = 0.62f;

// The pose `kind` at `seconds` into it, for a swing of `amplitude` degrees at `speed` cycles per
// second. Pure, so tests and tools can read what a pose is.
PoseFrame EvaluatePose(PoseKind kind, float seconds, float amplitude, float speed);
// a → b by t in [0, 1], joint by joint.
PoseFrame BlendPoses(const PoseFrame& a, const PoseFrame& b, float t);

class PoseRig : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "PoseRig";
  static void Describe(TypeBuilder<PoseRig>& t);
  static bool Validate(const PoseRig& r, std::string& field, std::string& reason);

  void OnCreate() override;
  void OnEnable() override;
  void OnFrame() override;

  PoseKind CurrentPose() const { return pose_; }
  // The turn last given to a joint, from its rest.
  Vec3 JointAngles(PoseJoint j) const { return shown_.angles[static_cast<size_t>(j)]; }
  Vec3 HipsShift() const { return shown_.hipsShift; }

  ObjectRef hips, torso, head, leftArm, rightArm, leftLeg, rightLeg;
  std::vector<PoseMapping> poses;
  PoseKind defaultPose = PoseKind::kIdle;
  float amplitude = 40;
  float speed = 1.6f;
  float blendTime = 0.15f;

 private:
  PoseKind PoseFor(const std::string& state) const;
  void TakeRest();
  void Apply();

  Animator* animator_ = nullptr;
  std::array<SceneObject*, kPoseJoints> joints_{};
  std::array<Quat, kPoseJoints> rest_{};
  Vec3 hipsRest_;
  bool restTaken_ = false;

  PoseKind pose_ = PoseKind::kIdle;
  PoseFrame from_;   // what was shown when the current pose began
  PoseFrame shown_;  // what is shown now
  float poseTime_ = 0;
  float blend_ = 1;  // 0 → 1 over blendTime after a change of pose
};

}  // namespace platform
