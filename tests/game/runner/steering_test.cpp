#include <gtest/gtest.h>

#include <cmath>

#include "runner_fixture.h"

namespace runner_test {
namespace {

using platform::Json;
using testsupport::LevelContent;

class Steering : public RunnerFixture {};

TEST(SteerSpeed, BandsByDistanceToTheTarget) {
  struct Case {
    float d, speed;
  };
  // Below 2.5 three per unit, above it six, exactly 2.5 the blend of the two; the distance
  // factor is held within 0.5..3.
  const Case cases[] = {{0.1f, 1.5f},  {1, 3},  {2.4f, 7.2f}, {2.5f, 12.5f},
                        {2.6f, 15.6f}, {3, 18}, {5, 18}};
  for (const Case& c : cases)
    EXPECT_NEAR(game::PlayerMove::SteerSpeed(c.d), c.speed, 1e-4f) << "d = " << c.d;
}

TEST_F(Steering, WaitsIdleUntilTheFirstPressWhichStartsTheRunWithoutSteering) {
  Start(55);
  Seconds(1);
  EXPECT_FALSE(player_->IsStarted());
  EXPECT_EQ(follower_->followSpeed, 0);
  EXPECT_EQ(follower_->Distance(), 0);
  EXPECT_EQ(player_->anim.Get(), &LookAnimator("NORMAL"));
  EXPECT_EQ(LookAnimator("NORMAL").CurrentState(), "Idle");

  Press(kCentre + 200);  // far to the side: the press itself is not a drag
  EXPECT_TRUE(player_->IsStarted());
  EXPECT_EQ(follower_->followSpeed, 10);
  EXPECT_EQ(player_->followSpeed, 10);
  EXPECT_EQ(LookAnimator("NORMAL").CurrentState(), "Run");
  EXPECT_EQ(Local().x, 0);
  Seconds(2);
  // True units per second along the road, and the character rides on the follower.
  EXPECT_NEAR(follower_->Distance(), 20, 0.2);
  EXPECT_NEAR(player_->GetNode().Position().z, follower_->Distance(), 1e-3);
}

// A finger already down when the level appears (held through the Continue tap, or the boot
// scene) was never pressed here: the waiting character must not slide off towards it.
TEST_F(Steering, AHoldCarriedIntoTheLevelDoesNotSteerTheWaitingCharacter) {
  Start(55);
  platform::Input& input = host_->GetInput();
  input.PointerDown(kCentre + 200, kPointerY);
  input.EndFrame();  // its press belonged to a frame before this scene's
  input.PointerMove(kCentre + 240, kPointerY);
  Seconds(1);
  EXPECT_FALSE(player_->IsStarted());
  EXPECT_EQ(Local().x, 0);
  Release();
  Press(kCentre);
  MoveTo(kCentre + 100);
  Seconds(1);
  EXPECT_TRUE(player_->IsStarted());
  EXPECT_GT(Local().x, 0.5f) << "a press made here steers as ever";
}

TEST_F(Steering, ADragSteersOnlyBeyondThirtyPixelsAndThenWithTheWholeDrag) {
  struct Case {
    float drag, target;
  };
  // Sensitivity 0.015 units per pixel, as shipped.
  const Case cases[] = {{30, 0}, {-30, 0}, {0, 0}, {31, 31 * 0.015f}, {-100, -1.5f}, {120, 1.8f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drag);
    Start(50);
    Press(kCentre);
    MoveTo(kCentre + c.drag);
    Seconds(3);
    EXPECT_NEAR(Local().x, c.target, 1e-4);
    EXPECT_EQ(Local().y, 0);
    EXPECT_EQ(Local().z, 0);
  }
}

TEST_F(Steering, NeverBeyondTheRoadWhateverTheSettings) {
  Start(50, {}, [](Json& scene) {
    Json& f = LevelContent::Fields(scene, "PlayerRoot/Player", "PlayerMove");
    f["sensitivity"] = 1;
    f["maxDistance"] = 50;
  });
  Press(kCentre);
  MoveTo(kCentre + 400);
  Seconds(2);
  EXPECT_FLOAT_EQ(Local().x, 2.3f);
  // A new drag from there, further out still, stays at the edge; the other way crosses over.
  Release();
  Press(kCentre);
  MoveTo(kCentre + 300);
  Seconds(1);
  EXPECT_FLOAT_EQ(Local().x, 2.3f);
  MoveTo(kCentre - 300);
  Seconds(2);
  EXPECT_FLOAT_EQ(Local().x, -2.3f);
}

TEST_F(Steering, HoldingKeepsGoingBackWithinThirtyStopsReleaseStopsAndANewTouchStartsHere) {
  Start(50);
  Press(kCentre);
  MoveTo(kCentre + 100);  // target 1.5
  const float first = Local().x;
  EXPECT_GT(first, 0);
  // The speed of that frame is the band's for the distance that was left.
  EXPECT_FLOAT_EQ(player_->moveSpeed, game::PlayerMove::SteerSpeed(1.5f));
  Frames(10);
  const float held = Local().x;
  EXPECT_GT(held, first) << "a still finger keeps the character moving";
  MoveTo(kCentre + 20);  // back within 30 pixels of the touch: stops where it is
  const float stopped = Local().x;
  Frames(30);
  EXPECT_EQ(Local().x, stopped);
  EXPECT_GT(stopped, 0) << "it does not return to where the drag began";

  MoveTo(kCentre + 100);
  Frames(5);
  Release();
  const float released = Local().x;
  Frames(30);
  EXPECT_EQ(Local().x, released) << "releasing stops the slide at once";
  ASSERT_LT(released, 1.5f);

  // The next drag starts from the current position: 40 pixels more is 0.6 units from here.
  Press(kCentre);
  MoveTo(kCentre + 40);
  Seconds(3);
  EXPECT_NEAR(Local().x, released + 0.6f, 1e-4);
}

TEST_F(Steering, TheMarkerLeadsTheCharacterAtTenTimesItsSpeed) {
  Start(50);
  platform::Node& target = Find("PlayerRoot/Target").GetNode();
  Press(kCentre);
  EXPECT_EQ(target.LocalPosition(), (platform::Vec3{0, 0, 1})) << "one unit ahead after the press";
  MoveTo(kCentre + 100);
  // One frame: the character moves by moveSpeed / 60, the marker by ten times that (up to 1.5).
  const float step = player_->moveSpeed / 60;
  EXPECT_NEAR(Local().x, step, 1e-5);
  EXPECT_NEAR(target.LocalPosition().x, 10 * step, 1e-5);
  EXPECT_EQ(target.LocalPosition().z, 1);
}

TEST_F(Steering, StoppedByDeathOrTheFinishPressesDoNothing) {
  for (bool dead : {true, false}) {
    SCOPED_TRACE(dead ? "isDead" : "isFinish");
    Start(50);
    (dead ? player_->isDead : player_->isFinish) = true;
    Press(kCentre);
    MoveTo(kCentre + 150);
    Seconds(1);
    EXPECT_FALSE(player_->IsStarted());
    EXPECT_EQ(follower_->followSpeed, 0);
    EXPECT_EQ(Local().x, 0);
    EXPECT_EQ(LookAnimator("NORMAL").CurrentState(), "Idle");
  }
}

TEST_F(Steering, LookTargetTurnsAGuardOnTheLevelBySmoothingSteps) {
  Start(50);
  platform::SceneObject& guard = Scene().CreateObject("Guard");
  guard.GetNode().SetPosition({0, 0, 0});
  Frames(1);
  // Higher up and to the right: only the turn about the vertical counts.
  player_->LookTarget({10, 5, 0}, guard);
  const float first = platform::Angle(guard.GetNode().Rotation(), platform::Quat::Identity());
  EXPECT_NEAR(first, 90 * 3.0f / 60, 0.01f) << "one step of 3 x frame time of the way";
  for (int i = 0; i < 400; ++i)
    player_->LookTarget({10, 5, 0}, guard);
  EXPECT_LT(platform::Angle(guard.GetNode().Rotation(), platform::Quat::Euler(0, 90, 0)), 0.01f);
  // Straight above or below: no direction, no turn.
  const platform::Quat before = guard.GetNode().Rotation();
  player_->LookTarget({0, 7, 0}, guard);
  EXPECT_EQ(guard.GetNode().Rotation(), before);
}

}  // namespace
}  // namespace runner_test
