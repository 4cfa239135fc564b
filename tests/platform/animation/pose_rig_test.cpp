/*
 * Runs an Animator and a PoseRig on one small skeleton and checks that the animator's state
 * decides the pose, that poses blend over time, and that the joints get the result on top of their
 * rest rotation. Load builds the scene from JSON with a chosen pose list; the tests then fire
 * triggers on the animator, step the driver and read the rig's angles or the nodes themselves.
 * Angles from the rig leave out the rest, while values read from a node include it. In the signs
 * used here, a positive x turn of hips or torso leans forward and a negative one leans back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/animation/animator.h"
#include "platform/animation/pose_rig.h"
#include "platform/core/frame_driver.h"
#include "platform/core/node.h"
#include "platform/io/json_util.h"
#include "platform/log/log.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/type_registry.h"
#include "support/alloc_count.h"

namespace {

using platform::PoseJoint;
using platform::PoseKind;

// A character's look: the game's states, a rig with a slumped torso (its rest turns 15° forward)
// and every state mapped to its pose.
constexpr const char* kLook = R"({"objects": [{"name": "Look", "behaviours": [
  {"type": "Animator", "fields": {
    "states": ["Run", "Idle", "Jump", "Fall", "Fall2", "Down", "Dance", "Win"],
    "defaultState": "Run",
    "triggers": ["isIdle", "Jumping", "Falling", "Falling2", "Knocked", "Dancing", "isWin"],
    "transitions": [
      {"from": "*", "to": "Idle", "trigger": "isIdle"},
      {"from": "*", "to": "Jump", "trigger": "Jumping"},
      {"from": "*", "to": "Fall", "trigger": "Falling"},
      {"from": "*", "to": "Fall2", "trigger": "Falling2"},
      {"from": "*", "to": "Down", "trigger": "Knocked"},
      {"from": "*", "to": "Dance", "trigger": "Dancing"},
      {"from": "*", "to": "Win", "trigger": "isWin"}]}},
  {"type": "PoseRig", "fields": {
    "hips": "Look/Hips", "torso": "Look/Hips/Torso", "head": "Look/Hips/Torso/Head",
    "leftArm": "Look/Hips/Torso/ArmL", "rightArm": "Look/Hips/Torso/ArmR",
    "leftLeg": "Look/Hips/LegL", "rightLeg": "Look/Hips/LegR",
    "poses": [POSES], "amplitude": 40, "speed": 1.5}}],
  "children": [{"name": "Hips", "position": [0, 0.72, 0], "children": [
    {"name": "Torso", "euler": [15, 0, 0], "children": [
      {"name": "Head", "position": [0, 0.5, 0]},
      {"name": "ArmL", "position": [-0.22, 0.44, 0]},
      {"name": "ArmR", "position": [0.22, 0.44, 0]}]},
    {"name": "LegL", "position": [-0.1, 0, 0]},
    {"name": "LegR", "position": [0.1, 0, 0]}]}]}]})";

// Fills the POSES mark in kLook, with one entry for each of its eight states.
constexpr const char* kAllPoses =
    R"({"state": "Run", "pose": "run"}, {"state": "Idle", "pose": "idle"},
       {"state": "Jump", "pose": "jump"}, {"state": "Fall", "pose": "fall"},
       {"state": "Fall2", "pose": "stumble"}, {"state": "Down", "pose": "knockdown"},
       {"state": "Dance", "pose": "dance"},
       {"state": "Win", "pose": "win"})";

// Public members let the captureless lambdas in the pose table reach the fixture through a
// reference.
class PoseRigTest : public ::testing::Test {
 public:
  void SetUp() override {
    platform::RegisterAnimationBehaviours(types);
    driver.services.Provide<platform::Log>(&log);
  }

  // Puts the pose list into the look, loads it and picks up the object with its two behaviours.
  // The search is case-sensitive, so it passes over the "poses" key and hits the mark; the 5 is
  // the mark's length. On failure the three pointers keep their old values.
  bool Load(const std::string& poses, std::string& error) {
    std::string text = kLook;
    text.replace(text.find("POSES"), 5, poses);
    platform::Json doc;
    if (!platform::ParseJson(text, doc, error)) return false;
    platform::SceneLoader loader(platform::ContentRoot("."), types);
    if (!loader.LoadSceneJson(doc, "look.json", driver.scene, library, error)) return false;
    driver.scene.ReleaseMoments();
    look = driver.scene.FindObject("Look");
    anim = look->GetBehaviour<platform::Animator>();
    rig = look->GetBehaviour<platform::PoseRig>();
    return true;
  }
  // ASSERT macros need a function returning void, hence this second form for tests whose look has
  // to load. It uses the full pose list.
  void Load() {
    std::string error;
    ASSERT_TRUE(Load(kAllPoses, error)) << error;
  }
  platform::Node& Joint(const char* path) { return driver.scene.FindObject(path)->GetNode(); }
  // Axis 0 is x, 1 is y, and any other value gives z.
  float Angle(PoseJoint j, int axis) {
    const platform::Vec3 a = rig->JointAngles(j);
    return axis == 0 ? a.x : axis == 1 ? a.y : a.z;
  }
  // Rounds to the nearest frame rather than cutting off: 0.3 s at 60 frames a second is 18 frames
  // even if the division comes out just under 18.
  void Seconds(double s) { driver.Steps(static_cast<int>(std::lround(s / driver.dt))); }

  platform::TypeRegistry types;
  platform_test::FrameDriver driver;
  platform::Trace trace;
  platform::Log log{trace};
  platform::TemplateLibrary library;
  platform::SceneObject* look = nullptr;
  platform::Animator* anim = nullptr;
  platform::PoseRig* rig = nullptr;
};

TEST_F(PoseRigTest, EachStateShowsItsPose) {
  Load();
  struct Case {
    const char* trigger;  // nullptr: the default state, Run
    PoseKind pose;
    // What makes the pose read, looked at over its first second.
    std::function<bool(PoseRigTest&)> reads;
  };
  using T = PoseRigTest;
  // The cases run in order on one rig, each starting from the pose before it. Run must stay first,
  // because it has no trigger and no transition leads back to it.
  const Case cases[] = {
      {nullptr, PoseKind::kRun,
       [](T& t) {
         // Legs opposite each other, each arm opposite its leg, a forward lean.
         return std::abs(t.Angle(PoseJoint::kLeftLeg, 0) + t.Angle(PoseJoint::kRightLeg, 0)) <
                    1e-3f &&
                t.Angle(PoseJoint::kLeftArm, 0) * t.Angle(PoseJoint::kLeftLeg, 0) <= 0 &&
                t.Angle(PoseJoint::kTorso, 0) > 5;
       }},
      {"isIdle", PoseKind::kIdle,
       [](T& t) {
         return std::abs(t.Angle(PoseJoint::kLeftLeg, 0)) < 1 &&
                std::abs(t.Angle(PoseJoint::kLeftArm, 0)) < 5;
       }},
      {"Jumping", PoseKind::kJump,
       [](T& t) {
         return t.Angle(PoseJoint::kLeftLeg, 0) < -60 && t.Angle(PoseJoint::kRightLeg, 0) < -60 &&
                t.rig->HipsShift().y > 0.1f;
       }},
      {"Falling", PoseKind::kFall,
       [](T& t) {
         // Fall and stumble are told apart by the hips: here they tip back, in the stumble below
         // they tip forward.
         return t.Angle(PoseJoint::kHips, 0) < -15 && t.Angle(PoseJoint::kLeftArm, 0) < -100;
       }},
      {"Falling2", PoseKind::kStumble,
       [](T& t) {
         return t.Angle(PoseJoint::kHips, 0) > 15 && t.Angle(PoseJoint::kLeftArm, 0) < -60;
       }},
      {"Knocked", PoseKind::kKnockdown,
       [](T& t) {
         // Tipping over backwards and down, arms thrown out.
         return t.Angle(PoseJoint::kHips, 0) < -30 && t.rig->HipsShift().y < -0.1f &&
                t.Angle(PoseJoint::kLeftArm, 2) < -30;
       }},
      {"Dancing", PoseKind::kDance,
       [](T& t) {
         // The arms mirror each other about z, the left one negative and the right one positive.
         return t.Angle(PoseJoint::kLeftArm, 2) < -120 && t.Angle(PoseJoint::kRightArm, 2) > 120;
       }},
      {"isWin", PoseKind::kWin,
       [](T& t) {
         return t.Angle(PoseJoint::kLeftArm, 2) < -140 && t.Angle(PoseJoint::kRightArm, 2) > 140;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trigger ? c.trigger : "Run");
    if (c.trigger) anim->SetTrigger(c.trigger);
    // 0.3 s is twice the 0.15 s blend, so nothing of the previous pose is left in the angles.
    Seconds(0.3);  // past the blend
    EXPECT_EQ(rig->CurrentPose(), c.pose);
    // The pose holds its reading through its cycle, not just at one lucky frame.
    int reads = 0;
    // Six looks 0.1 s apart. At 1.5 cycles a second a run cycle lasts about 0.67 s, so they are
    // spread over nearly all of it, and one miss is allowed.
    for (int i = 0; i < 6; ++i) {
      reads += c.reads(*this);
      Seconds(0.1);
    }
    EXPECT_GE(reads, 5);
  }

  // What the rig computes is what the joints get, on top of their rest: the torso keeps its
  // slump under the win pose's chest-out turn.
  const platform::Quat expected =
      platform::Quat::Euler(15, 0, 0) * platform::Quat::Euler(rig->JointAngles(PoseJoint::kTorso));
  // The rest stands on the left of the product, so the pose turns within the slumped frame;
  // swapping the two would in general give another rotation. The second check limits how far the
  // pose may take the torso from its rest.
  EXPECT_LT(platform::Angle(Joint("Look/Hips/Torso").LocalRotation(), expected), 0.01f);
  EXPECT_LT(
      platform::Angle(Joint("Look/Hips/Torso").LocalRotation(), platform::Quat::Euler(15, 0, 0)),
      15.0f);
}

// Knocked down, the character goes over backwards onto the ground within half a second and lies
// there: it does not get up, and it keeps falling the whole way rather than jumping to the floor.
TEST_F(PoseRigTest, TheKnockdownLandsOnTheBackAndStaysDown) {
  Load();
  anim->SetTrigger("Knocked");
  // Starts from upright, so the first frame is also compared.
  float lastPitch = 0;
  int risingFrames = 0;
  // Stops short of the landing, leaving the frames in which the body is still tipping.
  for (double t = 0; t + driver.dt < platform::kKnockdownSeconds; t += driver.dt) {
    driver.Step();
    const float pitch = Angle(PoseJoint::kHips, 0);
    // Falling backwards drives the pitch down from 0, so a higher pitch than the frame before
    // means getting up again. The small margin absorbs rounding.
    risingFrames += pitch > lastPitch + 1e-3f;
    lastPitch = pitch;
  }
  EXPECT_EQ(risingFrames, 0) << "tips over steadily";
  // 25 looks 0.1 s apart cover 2.5 s after the fall. The first comes when the landing is already
  // past.
  for (int i = 0; i < 25; ++i) {
    Seconds(0.1);
    SCOPED_TRACE(i);
    EXPECT_LT(Angle(PoseJoint::kHips, 0), -80) << "lies on its back";
    EXPECT_NEAR(rig->HipsShift().y, -platform::kKnockdownDrop, 0.01f) << "down on the ground";
    EXPECT_LT(rig->HipsShift().z, -0.1f) << "gone over backwards, away from what it hit";
  }
  EXPECT_EQ(rig->CurrentPose(), PoseKind::kKnockdown);
}

TEST_F(PoseRigTest, RunSwingsAndBobsOverTime) {
  Load();
  // The extremes start far outside the range, so the first frame replaces them all.
  float lowest = 1e9f, highest = -1e9f, legMin = 1e9f, legMax = -1e9f;
  for (int i = 0; i < 60; ++i) {
    driver.Step();
    // Read from the node, so the 0.72 rest height is included; the rig's own shift would start
    // from 0.
    const float y = Joint("Look/Hips").LocalPosition().y;
    lowest = std::min(lowest, y);
    highest = std::max(highest, y);
    legMin = std::min(legMin, Angle(PoseJoint::kLeftLeg, 0));
    legMax = std::max(legMax, Angle(PoseJoint::kLeftLeg, 0));
  }
  EXPECT_NEAR(lowest, 0.72f, 0.005f) << "the hips bob up from their rest";
  EXPECT_GT(highest - lowest, 0.03f);
  // A second at 1.5 cycles a second reaches the full 40° either way.
  EXPECT_NEAR(legMin, -40, 1);
  EXPECT_NEAR(legMax, 40, 1);
}

TEST_F(PoseRigTest, ANewPoseBlendsInOverTheBlendTime) {
  Load();
  Seconds(0.5);
  // Half a second is three quarters of a run cycle. The exact phase does not matter: the run leg
  // stays within 40° either way, while the tuck lies below -60°, so the leg has to go down from
  // wherever it is.
  const float runLeg = Angle(PoseJoint::kLeftLeg, 0);
  anim->SetTrigger("Jumping");
  // The target is worked out with the amplitude and speed given in kLook; index 5 is the left leg.
  const float jumpLeg = platform::EvaluatePose(PoseKind::kJump, 0, 40, 1.5f).angles[5].x;
  float last = runLeg;
  // 0.15 s is 9 frames: the leg moves towards the tuck on each, reaching it on the ninth.
  for (int frame = 1; frame <= 9; ++frame) {
    driver.Step();
    const float leg = Angle(PoseJoint::kLeftLeg, 0);
    EXPECT_LT(leg, last) << "frame " << frame;
    // The ninth frame is left out because it arrives at the tuck, which the check after the loop
    // confirms.
    if (frame < 9) {
      EXPECT_GT(leg, jumpLeg + 0.5f) << "frame " << frame;
    }
    // A straight blend would stand at 4/9 (0.44) and 5/9 (0.56) here. The wide band accepts an
    // eased curve too, but not a jump near either end.
    if (frame == 4 || frame == 5) {
      const float half = (leg - runLeg) / (jumpLeg - runLeg);
      EXPECT_GT(half, 0.3f);
      EXPECT_LT(half, 0.7f);
    }
    last = leg;
  }
  EXPECT_NEAR(Angle(PoseJoint::kLeftLeg, 0), jumpLeg, 1e-3f);
}

TEST_F(PoseRigTest, SwitchedOffItHoldsAndSwitchedOnItTakesThePoseAtOnce) {
  Load();
  anim->SetTrigger("isWin");
  Seconds(0.4);
  look->SetActive(false);
  // Taken after the switch-off, so it is the idle time that must change nothing. The comparison is
  // exact, since a joint that is not written keeps its very value.
  const platform::Quat held = Joint("Look/Hips/LegL").LocalRotation();
  Seconds(0.5);
  EXPECT_EQ(Joint("Look/Hips/LegL").LocalRotation(), held);

  // Shown again, the animator starts over in Run and the rig shows run's first frame, with no
  // blend from the win it showed before.
  look->SetActive(true);
  EXPECT_EQ(rig->CurrentPose(), PoseKind::kRun);
  // Run begins with the leg passing through 0. A blend from the win would still show that pose in
  // the torso.
  EXPECT_NEAR(Angle(PoseJoint::kLeftLeg, 0), 0, 1e-4f);
  // 12° is the run's own lean; the 15° of the torso's rest is not part of it.
  EXPECT_NEAR(Angle(PoseJoint::kTorso, 0), 12, 1e-3f);
}

TEST_F(PoseRigTest, StatesTheListDoesNotNameShowTheDefaultPose) {
  std::string error;
  ASSERT_TRUE(Load(R"({"state": "Win", "pose": "win"})", error)) << error;
  Seconds(0.3);
  // Run is missing from this list, so the rig falls back to idle although the animator is in Run.
  EXPECT_EQ(rig->CurrentPose(), PoseKind::kIdle);
  anim->SetTrigger("isWin");
  Seconds(0.3);
  EXPECT_EQ(rig->CurrentPose(), PoseKind::kWin);
}

TEST_F(PoseRigTest, PosingEveryFrameAllocatesNothing) {
  Load();
  // Lets the first frames and their one-time allocations pass before counting begins.
  Seconds(0.2);
  testsupport::ResetAllocCounts();
  {
    testsupport::CountingScope counting;
    Seconds(0.5);
    // Changes the pose while counting, so the trigger, the transition and the blend have to do
    // without allocations as well.
    anim->SetTrigger("Dancing");
    Seconds(0.5);
  }
  EXPECT_EQ(testsupport::CurrentAllocCounts().allocations, 0u);
}

// For a state listed twice the second entry is blamed, hence index 1. The message must name the
// file, the entry and the trouble.
TEST_F(PoseRigTest, BadPoseListsAreRefusedNamingTheField) {
  const struct {
    const char* poses;
    const char* where;
    const char* says;
  } cases[] = {
      {R"({"state": "Run", "pose": "run"}, {"state": "Win", "pose": "cartwheel"})",
       "/fields/poses/1/pose", "cartwheel"},
      {R"({"state": "Run", "pose": "run"}, {"state": "Run", "pose": "idle"})", "poses/1/state",
       "twice"},
      {R"({"state": "", "pose": "run"})", "poses/0/state", "needs the animator state"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.poses);
    std::string error;
    EXPECT_FALSE(Load(c.poses, error));
    EXPECT_NE(error.find("look.json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.where), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
