#include "platform/animation/pose_rig.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/animator.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/log/log.h"
#include "platform/math/mathf.h"
#include "platform/math/trig.h"
#include "platform/scene/type_builder.h"

namespace platform {

void PoseMapping::DescribeRecord(RecordBuilder<PoseMapping>& r) {
  r.Field("state", &PoseMapping::state);
  r.Field("pose", &PoseMapping::pose);
}

void PoseRig::Describe(TypeBuilder<PoseRig>& t) {
  t.Field("hips", &PoseRig::hips).Required().Help("Carries the legs and torso; it bobs and leans.");
  t.Field("torso", &PoseRig::torso).Required();
  t.Field("head", &PoseRig::head).Required();
  t.Field("leftArm", &PoseRig::leftArm).Required().Help("Pivot at the shoulder, arm hanging down.");
  t.Field("rightArm", &PoseRig::rightArm).Required();
  t.Field("leftLeg", &PoseRig::leftLeg).Required().Help("Pivot at the hip, leg hanging down.");
  t.Field("rightLeg", &PoseRig::rightLeg).Required();
  t.Field("poses", &PoseRig::poses).Help("Which pose each animator state shows.");
  t.Field("defaultPose", &PoseRig::defaultPose).Help("For a state the list does not name.");
  t.Field("amplitude", &PoseRig::amplitude)
      .Range(0, 90)
      .Help("Degrees a leg swings either way when running; the other swings scale with it.");
  t.Field("speed", &PoseRig::speed).Range(0, 10).Help("Swing cycles per second.");
  t.Field("blendTime", &PoseRig::blendTime).Range(0, 2).Help("Seconds to blend into a new pose.");
  t.State("pose", &PoseRig::pose_);
}

namespace {

constexpr size_t J(PoseJoint j) {
  return static_cast<size_t>(j);
}

// Arms and legs come in pairs: a spread of s degrees turns the left limb by -s about z and the
// right one by +s, both away from the body.
void Arms(PoseFrame& f, float pitchLeft, float pitchRight, float spread) {
  f.angles[J(PoseJoint::kLeftArm)] = {pitchLeft, 0, -spread};
  f.angles[J(PoseJoint::kRightArm)] = {pitchRight, 0, spread};
}

void Legs(PoseFrame& f, float pitchLeft, float pitchRight, float spread) {
  f.angles[J(PoseJoint::kLeftLeg)] = {pitchLeft, 0, -spread};
  f.angles[J(PoseJoint::kRightLeg)] = {pitchRight, 0, spread};
}

}  // namespace

PoseFrame EvaluatePose(PoseKind kind, float t, float amplitude, float speed) {
  PoseFrame f;
  const float a = amplitude;
  const float k = amplitude / 40.0f;  // the smaller swings, scaled with the main one
  Vec3& hips = f.angles[J(PoseJoint::kHips)];
  Vec3& torso = f.angles[J(PoseJoint::kTorso)];
  Vec3& head = f.angles[J(PoseJoint::kHead)];
  switch (kind) {
    case PoseKind::kIdle: {
      // Slow breathing: the chest rises and the arms drift out a little.
      const float w = 2 * kPi * 0.25f * speed * t;
      const float b = platform::Sin(w);
      hips = {0, 0, 1.5f * k * platform::Sin(w * 0.5f)};
      f.hipsShift = {0, 0.008f * b, 0};
      torso = {2 + 1.5f * k * b, 0, 0};
      head = {-1.0f * k * b, 4 * k * platform::Sin(w * 0.5f), 0};
      Arms(f, 2 * k * b, 2 * k * b, 6 + 2 * k * b);
      break;
    }
    case PoseKind::kRun: {
      // Legs swing opposite each other, each arm opposite its leg; the body bobs at every step.
      const float w = 2 * kPi * speed * t;
      const float s = platform::Sin(w);
      hips = {0, -5 * k * s, 0};
      f.hipsShift = {0, 0.05f * k * s * s, 0};
      torso = {10 + 2 * k * platform::Cos(2 * w), 6 * k * s, 0};
      head = {-6, -4 * k * s, 0};
      Arms(f, 0.8f * a * s, -0.8f * a * s, 8);
      Legs(f, -a * s, a * s, 0);
      break;
    }
    case PoseKind::kJump:
      // A tuck: knees up, arms round them, chin in.
      hips = {0, 0, 0};
      f.hipsShift = {0, 0.25f, 0};
      torso = {25, 0, 0};
      head = {10, 0, 0};
      Arms(f, -50, -50, 35);
      Legs(f, -75, -75, 5);
      break;
    case PoseKind::kFall: {
      // Thrown back on the heels, arms flung up, head snapped back.
      const float flail = 10 * k * platform::Sin(2 * kPi * 1.5f * speed * t);
      hips = {-30, 0, 0};
      f.hipsShift = {0, -0.05f, 0};
      torso = {-20, 0, 0};
      head = {-25, 0, 0};
      Arms(f, -140 + flail, -140 - flail, 40);
      Legs(f, 5, 40, 6);
      break;
    }
    case PoseKind::kKnockdown: {
      // Knocked over backwards: the whole body tips about the hips, gathering speed as a fall
      // does, lands flat on its back on the ground and lies there, arms flung wide.
      const float p = std::min(1.0f, t / kKnockdownSeconds);
      const float e = p * p;
      // A small bounce as the back meets the ground, then still.
      const float settle = t > kKnockdownSeconds ? 4 * platform::Exp(-8 * (t - kKnockdownSeconds)) *
                                                       platform::Sin(18 * (t - kKnockdownSeconds))
                                                 : 0;
      hips = {-86 * e + settle, 0, 0};
      f.hipsShift = {0, -kKnockdownDrop * e, -0.25f * e};
      torso = {-4 * e, 0, 0};
      head = {18 * e, 0, 0};
      Arms(f, -30 - 60 * e, -30 - 60 * e, 20 + 50 * e);
      Legs(f, -20 * e, -5 * e, 12 * e);
      break;
    }
    case PoseKind::kStumble: {
      // A forward trip: pitched over, one foot caught behind, arms out to break the fall.
      const float flail = 8 * k * platform::Sin(2 * kPi * 1.5f * speed * t);
      hips = {25, 0, 0};
      f.hipsShift = {0, -0.05f, 0};
      torso = {20, 0, 0};
      head = {-25, 0, 0};
      Arms(f, -80 + flail, -80 - flail, 20);
      Legs(f, -45, 20, 0);
      break;
    }
    case PoseKind::kDance: {
      // Arms up and waving, hips swaying side to side, a knee lifting on each beat.
      const float w = 2 * kPi * 0.6f * speed * t;
      const float s = platform::Sin(w);
      hips = {0, 0, 10 * k * s};
      f.hipsShift = {0.06f * k * s, 0.03f * k * std::abs(platform::Sin(2 * w)), 0};
      torso = {0, 0, -14 * k * s};
      head = {0, 0, 8 * k * s};
      Arms(f, -10, -10, 150 + 15 * k * s);
      f.angles[J(PoseJoint::kRightArm)].z = 150 - 15 * k * s;
      Legs(f, -15 * k * std::max(0.0f, s), -15 * k * std::max(0.0f, -s), 0);
      f.angles[J(PoseJoint::kLeftLeg)].z = -10 * k * s;
      f.angles[J(PoseJoint::kRightLeg)].z = -10 * k * s;
      break;
    }
    case PoseKind::kWin: {
      // Both arms raised in a V, pumping, a little bounce, looking up.
      const float w = 2 * kPi * 0.75f * speed * t;
      const float pump = 8 * k * platform::Sin(2 * w);
      f.hipsShift = {0, 0.06f * k * std::abs(platform::Sin(w)), 0};
      torso = {-8, 0, 0};
      head = {-15, 0, 0};
      Arms(f, -10, -10, 160 + pump);
      break;
    }
  }
  return f;
}

PoseFrame BlendPoses(const PoseFrame& a, const PoseFrame& b, float t) {
  PoseFrame f;
  const auto mix = [t](Vec3 x, Vec3 y) {
    return Vec3{LerpUnclamped(x.x, y.x, t), LerpUnclamped(x.y, y.y, t), LerpUnclamped(x.z, y.z, t)};
  };
  for (size_t i = 0; i < f.angles.size(); ++i)
    f.angles[i] = mix(a.angles[i], b.angles[i]);
  f.hipsShift = mix(a.hipsShift, b.hipsShift);
  return f;
}

bool PoseRig::Validate(const PoseRig& r, std::string& field, std::string& reason) {
  for (size_t i = 0; i < r.poses.size(); ++i) {
    const std::string& s = r.poses[i].state;
    const bool repeated =
        std::any_of(r.poses.begin(), r.poses.begin() + static_cast<std::ptrdiff_t>(i),
                    [&s](const PoseMapping& m) { return m.state == s; });
    if (s.empty() || repeated) {
      field = "poses/" + std::to_string(i) + "/state";
      reason = s.empty() ? "a pose needs the animator state it shows"
                         : "state '" + s + "' is given a pose twice";
      return false;
    }
  }
  return true;
}

void PoseRig::OnCreate() {
  animator_ = GetObject().GetBehaviour<Animator>();
  if (!animator_)
    if (Log* log = GetScene().GetServices().Find<Log>())
      log->Warning("PoseRig on " + GetObject().Path() +
                   " has no Animator on its object; it holds its default pose");
  const ObjectRef* refs[kPoseJoints] = {&hips,     &torso,   &head,    &leftArm,
                                        &rightArm, &leftLeg, &rightLeg};
  for (size_t i = 0; i < joints_.size(); ++i)
    joints_[i] = refs[i]->Get();
  TakeRest();
}

void PoseRig::TakeRest() {
  if (restTaken_) return;
  for (size_t i = 0; i < joints_.size(); ++i)
    rest_[i] = joints_[i] ? joints_[i]->GetNode().LocalRotation() : Quat::Identity();
  if (joints_[J(PoseJoint::kHips)])
    hipsRest_ = joints_[J(PoseJoint::kHips)]->GetNode().LocalPosition();
  restTaken_ = true;
}

PoseKind PoseRig::PoseFor(const std::string& state) const {
  for (const PoseMapping& m : poses)
    if (m.state == state) return m.pose;
  return defaultPose;
}

void PoseRig::OnEnable() {
  // Shown again, a look takes its pose at once: nothing to blend from.
  pose_ = animator_ ? PoseFor(animator_->CurrentState()) : defaultPose;
  poseTime_ = 0;
  blend_ = 1;
  shown_ = EvaluatePose(pose_, 0, amplitude, speed);
  from_ = shown_;
  Apply();
}

void PoseRig::OnFrame() {
  const PoseKind wanted = animator_ ? PoseFor(animator_->CurrentState()) : defaultPose;
  if (wanted != pose_) {
    from_ = shown_;
    pose_ = wanted;
    poseTime_ = 0;
    blend_ = blendTime > 0 ? 0 : 1;
  }
  const float dt = FrameTime();
  poseTime_ += dt;
  const PoseFrame target = EvaluatePose(pose_, poseTime_, amplitude, speed);
  if (blend_ < 1) {
    // Summed frame times fall just short of round figures.
    blend_ += dt / blendTime;
    if (blend_ + 1e-4f >= 1) blend_ = 1;
    const float e = blend_ * blend_ * (3 - 2 * blend_);  // eases in and out
    shown_ = BlendPoses(from_, target, e);
  } else {
    shown_ = target;
  }
  Apply();
}

void PoseRig::Apply() {
  for (size_t i = 0; i < joints_.size(); ++i)
    if (SceneObject* o = joints_[i])
      o->GetNode().SetLocalRotation(rest_[i] * Quat::Euler(shown_.angles[i]));
  if (SceneObject* h = joints_[J(PoseJoint::kHips)])
    h->GetNode().SetLocalPosition(hipsRest_ + shown_.hipsShift);
}

}  // namespace platform
