/*
 * Checks how a balance selects the character's look and what a change of look sets off. StateFor
 * is tested alone as a plain function; the other tests start the level, call Check with a new
 * balance and read the models, animators, effects and traced events. Check acts at once, so its
 * results are read before another frame runs, while the spin and the burst need frames to finish.
 * Most tests clear the trace just before the change they examine, so that its sounds are counted
 * alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/runner/player_transformation.h"
#include "platform/math/quat.h"
#include "runner_fixture.h"

namespace runner_test {
namespace {

using game::PlayerState;
using platform::Json;

// Each band begins at its lower bound: 59 is still NORMAL and 60 is GREEN1. Below zero stays RED2.
// Above 100 the state passed in comes back, so 101 gives the RED1 handed over here.
TEST(PlayerStateBands, TwentyPointsALookAndAboveOneHundredUnchanged) {
  struct Case {
    int32_t balance;
    PlayerState state;
  };
  const Case cases[] = {
      {-5, PlayerState::RED2},   {0, PlayerState::RED2},     {19, PlayerState::RED2},
      {20, PlayerState::RED1},   {39, PlayerState::RED1},    {40, PlayerState::NORMAL},
      {59, PlayerState::NORMAL}, {60, PlayerState::GREEN1},  {79, PlayerState::GREEN1},
      {80, PlayerState::GREEN2}, {100, PlayerState::GREEN2}, {101, PlayerState::RED1}};
  for (const Case& c : cases)
    EXPECT_EQ(game::PlayerTransformation::StateFor(c.balance, PlayerState::RED1), c.state)
        << c.balance;
}

// Shortcuts to the character's parts. They go through player_ and the running scene, so they work
// only after Start.
class Transformation : public RunnerFixture {
 protected:
  game::PlayerTransformation& T() { return *player_->transformation; }
  platform::SceneObject& Model(const char* look) {
    return Find(std::string("PlayerRoot/Player/Looks/") + look);
  }
  platform::SceneObject& Effect(bool green) {
    return Find(green ? "PlayerRoot/Player/GreenEffect" : "PlayerRoot/Player/RedEffect");
  }
  // How far a model is from having turned `degrees` about its own up axis.
  float OffTurn(const char* look, float degrees) {
    // The angle between two rotations cannot tell a full turn from none, so a spin has to be
    // sampled on its way as well as at its end.
    return platform::Angle(Model(look).GetNode().LocalRotation(),
                           platform::Quat::AngleAxis(degrees, platform::Vec3::Up()));
  }
  size_t Sounds(const char* clip) const {
    size_t n = 0;
    for (const Json& e : Events("sound"))
      n += e["clip"] == clip;
    return n;
  }
};

// 59 is the last balance of NORMAL, so one point more is enough to change the look.
TEST_F(Transformation, TurningGreenSwapsTheModelSpinsItOnceAndBurstsForASecond) {
  Start(59);
  trace_.clear();
  T().Check(60);
  EXPECT_EQ(T().state, PlayerState::GREEN1);
  EXPECT_EQ(T().oldState, PlayerState::GREEN1);
  EXPECT_FALSE(Model("NORMAL").ActiveSelf());
  EXPECT_TRUE(Model("GREEN1").ActiveSelf());
  EXPECT_EQ(player_->anim.Get(), &LookAnimator("GREEN1"));
  EXPECT_EQ(LookAnimator("GREEN1").CurrentState(), "Jump");
  EXPECT_EQ(Sounds("transform"), 1u);
  EXPECT_TRUE(Effect(true).ActiveSelf());
  EXPECT_FALSE(Effect(false).ActiveSelf());

  // The spin really goes round: a quarter and a half of the way after an eighth and a quarter of
  // a second, then back where it started, with no tween left.
  Frames(8);
  // The spin takes 30 frames at an even pace: 8 / 30 of 360 degrees is 96, and 15 frames make 180.
  EXPECT_LT(OffTurn("GREEN1", 96), 1);
  Frames(7);
  EXPECT_LT(OffTurn("GREEN1", 180), 1);
  Frames(15);
  EXPECT_LT(OffTurn("GREEN1", 0), 0.01f);
  EXPECT_FALSE(host_->GetTweener().IsTweening(Model("GREEN1")));
  EXPECT_EQ(LookAnimator("GREEN1").CurrentState(), "Run");
  // With the 30 frames above this makes 63, just past the burst's 60.
  Seconds(0.55);
  EXPECT_FALSE(Effect(true).ActiveSelf());
}

// The burst goes by the direction of the change and not by the look reached: falling from GREEN1
// to NORMAL plays the red one. A jump over a band, 35 to 65, goes straight from RED1 to GREEN1
// with a single sound.
TEST_F(Transformation, ChangesOfLookTable) {
  struct Case {
    const char* name;
    int32_t start, to;
    PlayerState from, state;
    bool green;  // which burst plays
  };
  const Case cases[] = {
      {"GreenToNormal", 60, 59, PlayerState::GREEN1, PlayerState::NORMAL, false},
      {"TwoBandsAtOnce", 35, 65, PlayerState::RED1, PlayerState::GREEN1, true},
      {"Top", 79, 100, PlayerState::GREEN1, PlayerState::GREEN2, true},
      {"Bottom", 20, 0, PlayerState::RED1, PlayerState::RED2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.start);
    Seconds(1.1);  // past the start's own change of look
    trace_.clear();
    // Indexing by the enum's value relies on kNames being in the order of the values. The names
    // double as the names of the model objects under Looks.
    const std::string fromName = platform::EnumNames<PlayerState>::kNames[int(c.from)].second;
    const std::string toName = platform::EnumNames<PlayerState>::kNames[int(c.state)].second;
    ASSERT_TRUE(Model(fromName.c_str()).ActiveSelf());
    T().Check(c.to);
    EXPECT_EQ(T().state, c.state);
    EXPECT_FALSE(Model(fromName.c_str()).ActiveSelf());
    EXPECT_TRUE(Model(toName.c_str()).ActiveSelf());
    EXPECT_EQ(Effect(c.green).ActiveSelf(), true);
    EXPECT_EQ(Effect(!c.green).ActiveSelf(), false);
    EXPECT_EQ(Sounds("transform"), 1u);
  }
}

TEST_F(Transformation, WithinTheBandOrAboveOneHundredOnlyTheControllerIsHandedOverAgain) {
  for (int32_t b : {55, 101}) {
    SCOPED_TRACE(b);
    Start(50);
    trace_.clear();
    // Cleared so that finding the animator here again proves that Check handed it over, even with
    // no change of look.
    player_->anim = nullptr;
    T().Check(b);
    EXPECT_EQ(T().state, PlayerState::NORMAL);
    EXPECT_EQ(player_->anim.Get(), &LookAnimator("NORMAL"));
    EXPECT_EQ(Sounds("transform"), 0u);
    EXPECT_FALSE(Effect(true).ActiveSelf());
    EXPECT_FALSE(host_->GetTweener().IsTweening(Model("NORMAL")));
  }
}

// The burst begun at 0 s ends at 1 s, although the change at 0.5 s started it afresh. The second
// burst therefore shows for about half a second only.
TEST_F(Transformation, TwoGreenChangesWithinASecondRestartTheBurstAndTheFirstEndsIt) {
  Start(50);
  T().Check(60);
  Seconds(0.5);
  trace_.clear();
  T().Check(80);
  // Off and on again at the second change...
  auto active = Events("active");
  ASSERT_GE(active.size(), 2u);
  bool restarted = false;
  // Looks for the green effect going off with an on event directly after it.
  for (size_t i = 0; i + 1 < active.size(); ++i)
    restarted |= active[i]["object"] == "PlayerRoot/Player/GreenEffect" &&
                 active[i]["active"] == false && active[i + 1]["active"] == true;
  EXPECT_TRUE(restarted);
  // ...and off when the first sequence's second is up, half a second later.
  Seconds(0.55);
  EXPECT_FALSE(Effect(true).ActiveSelf());
}

// The first spin of GREEN1 would end at frame 30 and the model comes back at frame 12. Its tween
// is still running even though the model was switched off in between, and that is the case in
// which Check adds no second turn.
TEST_F(Transformation, BackToAModelStillSpinningResetsItWithoutANewTurn) {
  Start(55);
  T().Check(60);  // GREEN1 spins for 0.5 s
  Frames(6);
  T().Check(55);  // NORMAL spins
  Frames(6);
  trace_.clear();
  T().Check(60);  // GREEN1 again, 0.2 s into its first spin
  EXPECT_TRUE(host_->GetTweener().IsTweening(Model("GREEN1")));
  // Read before another frame runs, since the tween that is still there may turn the model again.
  EXPECT_LT(OffTurn("GREEN1", 0), 1e-3f) << "reset by the change";
  EXPECT_EQ(LookAnimator("GREEN1").CurrentState(), "Run") << "no Jumping this time";
  for (const Json& e : Events("trigger"))
    EXPECT_NE(e["name"], "Jumping");
  EXPECT_EQ(Sounds("transform"), 1u) << "the sound and the burst still play";
}

}  // namespace
}  // namespace runner_test
