/*
 * Steps a Tweener by hand with chosen frame times and checks the values it delivers, when tweens
 * end and in what order their callbacks run. Beginning a tween delivers nothing yet; each Update
 * then advances the running ones, hands out a value or moves the object, and calls the completion
 * in the update that reaches the end. Many tests begin tweens through Record, which collects
 * values and completions in the fixture. Values on the way are often compared with a tolerance,
 * but end values exactly. The later tests cancel, clear, retune or begin tweens from inside
 * callbacks, where the order within one update matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/math/mathf.h"
#include "platform/tween/tween.h"
#include "tests/platform/core/frame_driver.h"
#include "tests/platform/core/test_behaviours.h"

namespace platform_test {
namespace {

using platform::Ease;
using platform::Quat;
using platform::SceneObject;
using platform::Vec3;
using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::IsEmpty;
using ::testing::Pointwise;

class Tweens : public ::testing::Test {
 protected:
  // A float tween on `owner` that records every value it delivers and its completions.
  platform::TweenRef Record(SceneObject& owner, float from, float to, float seconds) {
    // The callbacks write into the fixture, and the returned reference lets a test go on with
    // SetEase, SetLoopPingPong or another OnComplete.
    return tweener.Float(owner, from, to, seconds, [this](float v) { values.push_back(v); })
        .OnComplete([this] { ++completed; });
  }

  // Comes before obj, which is a reference to an object created in this scene.
  platform::Scene scene{"S"};
  platform::Tweener tweener;
  SceneObject& obj = scene.CreateObject("O");
  std::vector<float> values;
  int completed = 0;
};

// The length of the value list is also the number of updates the tween needs: with 1 s and steps
// of 0.3 s, three updates reach 0.9 s and the fourth is cut off at the duration, so it gives 10
// and not 12.
struct ElapsedCase {
  const char* name;
  float seconds, dt;
  std::vector<float> values;  // of a 0 → 10 tween, one per update
  friend void PrintTo(const ElapsedCase& c, std::ostream* os) { *os << c.name; }
};

class Elapsed : public Tweens, public ::testing::WithParamInterface<ElapsedCase> {};

TEST_P(Elapsed, GrowsByTheFrameTimeAndIsHeldAtTheDuration) {
  const ElapsedCase& c = GetParam();
  platform::TweenRef t = Record(obj, 0, 10, c.seconds);
  // Runs all updates but the last. Adding 1 to i, rather than taking 1 from the unsigned size,
  // cannot wrap; OneLongFrame has a single value and so makes no update here.
  for (size_t i = 0; i + 1 < c.values.size(); ++i)
    tweener.Update(c.dt);
  EXPECT_TRUE(t.Running());
  EXPECT_TRUE(tweener.IsTweening(obj));
  EXPECT_EQ(completed, 0);
  // The first of these five finishes the tween. The other four must add neither a value nor a
  // completion, or the comparison of the whole list fails.
  for (int i = 0; i < 5; ++i)
    tweener.Update(c.dt);
  EXPECT_THAT(values, Pointwise(FloatNear(1e-4f), c.values));
  EXPECT_EQ(values.back(), 10.0f);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(t.Running());
  EXPECT_FALSE(tweener.IsTweening(obj));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Elapsed,
    ::testing::Values(ElapsedCase{"EvenSteps", 1.0f, 0.25f, {2.5f, 5, 7.5f, 10}},
                      ElapsedCase{"LastStepOvershoots", 1.0f, 0.3f, {3, 6, 9, 10}},
                      ElapsedCase{"OneLongFrame", 0.5f, 2.0f, {10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tweens, TheLastUpdateDeliversExactlyTheEndValue) {
  SceneObject& mover = scene.CreateObject("Mover");
  SceneObject& scaler = scene.CreateObject("Scaler");
  mover.GetNode().SetPosition({1, 2, 3});
  // Most of these numbers have no exact binary form, so start + (end - start) can miss the end by
  // a rounding step. The exact comparisons below hold only if the last update hands over the end
  // value itself.
  const Vec3 moveTo{-4.1f, 5.3f, 0.7f}, scaleTo{0.3f, 1.7f, 2.9f};
  Vec3 movedAtEnd, scaledAtEnd;
  float floatAtEnd = 0;
  // Values read in the completion calls: the end value must already be there.
  tweener.Float(obj, 0.1f, 0.7f, 0.7f, [&](float v) { floatAtEnd = v; }).OnComplete([&] {
    values.push_back(floatAtEnd);
  });
  tweener.Move(mover, moveTo, 0.7f).OnComplete([&] { movedAtEnd = mover.GetNode().Position(); });
  tweener.Scale(scaler, scaleTo, 0.7f).OnComplete([&] {
    scaledAtEnd = scaler.GetNode().LocalScale();
  });
  // 0.7 s takes about 42 frames. The limit of 60 turns a tween that never ends into a failure
  // instead of a hang.
  for (int i = 0; i < 60 && tweener.RunningCount() > 0; ++i)
    tweener.Update(1.0f / 60);
  ASSERT_EQ(tweener.RunningCount(), 0u);
  EXPECT_THAT(values, ElementsAre(0.7f));
  EXPECT_EQ(movedAtEnd, moveTo);
  EXPECT_EQ(scaledAtEnd, scaleTo);
  EXPECT_EQ(mover.GetNode().Position(), moveTo);
}

TEST_F(Tweens, AZeroSecondTweenDeliversItsEndOnceAtTheNextUpdate) {
  SceneObject& mover = scene.CreateObject("Mover");
  Record(obj, 0, 5, 0);
  Record(obj, 1, 6, -1);  // a negative length counts as zero
  tweener.Move(mover, {3, 0, 0}, 0);
  // Even a tween without length waits for an update, so a caller can still attach its callbacks
  // after beginning it.
  EXPECT_THAT(values, IsEmpty());
  EXPECT_EQ(mover.GetNode().Position(), Vec3::Zero());

  tweener.Update(1.0f / 60);
  EXPECT_THAT(values, ElementsAre(5, 6));
  EXPECT_EQ(completed, 2);
  EXPECT_EQ(mover.GetNode().Position(), (Vec3{3, 0, 0}));
  tweener.Update(1.0f / 60);
  EXPECT_THAT(values, ElementsAre(5, 6));
  EXPECT_EQ(completed, 2);
}

struct EaseCase {
  const char* name;
  Ease ease;
  float atHalf;
  friend void PrintTo(const EaseCase& c, std::ostream* os) { *os << c.name; }
};

class Easing : public Tweens, public ::testing::WithParamInterface<EaseCase> {};

TEST_P(Easing, ShapesTheMiddleAndKeepsTheEnds) {
  const EaseCase& c = GetParam();
  // The curve maps 0 to 0 and 1 to 1, and only the way between differs: cubic gives 0.5 * 0.5 *
  // 0.5 = 0.125 at half time.
  EXPECT_NEAR(platform::ApplyEase(c.ease, 0.5f), c.atHalf, 1e-6f);
  EXPECT_NEAR(platform::ApplyEase(c.ease, 0.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(platform::ApplyEase(c.ease, 1.0f), 1.0f, 1e-6f);

  Record(obj, 2, 10, 1).SetEase(c.ease);
  tweener.Update(0.5f);
  tweener.Update(0.5f);
  ASSERT_EQ(values.size(), 2u);
  // The range of 8 is scaled by the eased half and added to the start, so cubic gives 2 + 8 *
  // 0.125 = 3 where linear gives 6.
  EXPECT_NEAR(values[0], 2 + 8 * c.atHalf, 1e-5f);
  EXPECT_EQ(values[1], 10.0f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Easing,
                         ::testing::Values(EaseCase{"Linear", Ease::kLinear, 0.5f},
                                           EaseCase{"InCubic", Ease::kInCubic, 0.125f},
                                           EaseCase{"InSine", Ease::kInSine,
                                                    1.0f - std::cos(platform::kPi / 4)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tweens, PingPongReturnsToTheStartAndNeverCompletes) {
  platform::TweenRef t = Record(obj, 0, 1, 1).SetLoopPingPong();
  SceneObject& mover = scene.CreateObject("Mover");
  mover.GetNode().SetPosition({1, 1, 1});
  tweener.Move(mover, {5, 1, 1}, 1).SetLoopPingPong().OnComplete([&] { ++completed; });
  std::vector<Vec3> atStart;
  // One way takes 1 s, or four updates, and a round trip eight. Forty updates are five round
  // trips, and i % 8 == 7 picks the last update of each. Steps of 0.25 are exact in binary, so the
  // comparisons can be exact as well.
  for (int i = 0; i < 40; ++i) {
    tweener.Update(0.25f);
    if (i % 8 == 7) atStart.push_back(mover.GetNode().Position());
  }
  ASSERT_EQ(values.size(), 40u);
  EXPECT_THAT(std::vector<float>(values.begin(), values.begin() + 10),
              ElementsAre(0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f, 0, 0.25f, 0.5f));
  EXPECT_EQ(values[39], 0.0f) << "back exactly at the start after five round trips";
  for (const Vec3& p : atStart)
    EXPECT_EQ(p, (Vec3{1, 1, 1}));
  EXPECT_EQ(completed, 0);
  EXPECT_TRUE(t.Running());
  EXPECT_TRUE(tweener.IsTweening(obj));
}

TEST_F(Tweens, CancelEndsEveryTweenOfTheObjectWithoutCompletion) {
  SceneObject& other = scene.CreateObject("Other");
  int otherValues = 0, otherCompleted = 0;
  Record(obj, 0, 1, 1);
  tweener.Move(obj, {4, 0, 0}, 1).OnComplete([&] { ++completed; });
  tweener.Float(other, 0, 1, 1, [&](float) { ++otherValues; }).OnComplete([&] {
    ++otherCompleted;
  });
  tweener.Update(0.25f);
  tweener.Cancel(obj);
  EXPECT_FALSE(tweener.IsTweening(obj));
  EXPECT_TRUE(tweener.IsTweening(other));
  // Read after the cancel: the object stays a quarter of the way along, neither put back to its
  // start nor sent to its end.
  const Vec3 at = obj.GetNode().Position();
  for (int i = 0; i < 8; ++i)
    tweener.Update(0.25f);
  EXPECT_THAT(values, ElementsAre(0.25f));
  EXPECT_EQ(obj.GetNode().Position(), at);
  EXPECT_EQ(completed, 0);
  // One update before the cancel and three of the eight after it fill the second of the other
  // object's tween, which then completes as usual.
  EXPECT_EQ(otherValues, 4);
  EXPECT_EQ(otherCompleted, 1);
}

TEST_F(Tweens, CancelInTheFinishingUpdateStillSkipsTheCompletion) {
  tweener
      .Float(obj, 0, 1, 0.5f,
             [&](float v) {
               // Runs in the second update, which delivers the end value. The tween is cancelled
               // after its value but before its completion, so the completion must check for that.
               if (v == 1.0f) tweener.Cancel(obj);
             })
      .OnComplete([&] { ++completed; });
  for (int i = 0; i < 4; ++i)
    tweener.Update(0.25f);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(tweener.RunningCount(), 0u);
}

TEST_F(Tweens, ADestroyedObjectsTweensEndSilently) {
  // Brings its own scene and tweener, stepped together as in a real frame; the fixture's own are
  // not used here, only its completion counter.
  FrameDriver f;
  SceneObject& o = f.scene.CreateObject("Doomed");
  int updates = 0;
  f.tweener.Float(o, 0, 1, 1, [&](float) { ++updates; }).OnComplete([&] { ++completed; });
  f.tweener.Move(o, {9, 9, 9}, 1).OnComplete([&] { ++completed; });
  f.Steps(3);
  f.scene.Destroy(o);
  f.Step();  // the tweens still run this frame; the object goes at its end
  // Three steps before the destroy and the one in which it was asked for. The 120 steps after that
  // must not reach the callback again.
  EXPECT_EQ(updates, 4);
  f.Steps(120);
  EXPECT_EQ(updates, 4);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(f.tweener.RunningCount(), 0u);
}

struct StartCase {
  const char* name;
  std::function<void(platform::Tweener&, SceneObject&)> begin;  // a 1 s tween
  // Changes the very property the tween drives. A start value read only at the first update would
  // show: Move would begin at {5, 5, 5} and be at {7.5, 2.5, 2.5} half way instead of {5, 0, 0}.
  std::function<void(SceneObject&)> disturb;                    // before the first update
  std::function<Vec3(SceneObject&)> read;
  Vec3 atHalf;
  friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

class StartValue : public Tweens, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartValue, IsTakenWhenTheTweenIsBegun) {
  const StartCase& c = GetParam();
  GetParam().begin(tweener, obj);
  c.disturb(obj);
  tweener.Update(0.5f);
  EXPECT_TRUE(VecNear(c.read(obj), c.atHalf));
}

// This and the next three functions serve as the read step of the cases below. A rotation is
// checked through the forward direction, which avoids comparing angles that can be written in
// several ways.
Vec3 Position(SceneObject& o) {
  return o.GetNode().Position();
}
Vec3 LocalPosition(SceneObject& o) {
  return o.GetNode().LocalPosition();
}
Vec3 Scale(SceneObject& o) {
  return o.GetNode().LocalScale();
}
Vec3 Forward(SceneObject& o) {
  return o.GetNode().Forward();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StartValue,
    ::testing::Values(StartCase{"Move",
                                [](platform::Tweener& t, SceneObject& o) {
                                  t.Move(o, {10, 0, 0}, 1);
                                },
                                [](SceneObject& o) {
                                  o.GetNode().SetPosition({5, 5, 5});
                                },
                                Position, Vec3{5, 0, 0}},
                      StartCase{"MoveLocalY",
                                [](platform::Tweener& t, SceneObject& o) { t.MoveLocalY(o, 4, 1); },
                                [](SceneObject& o) {
                                  o.GetNode().SetLocalPosition({0, 9, 0});
                                },
                                LocalPosition, Vec3{0, 2, 0}},
                      StartCase{"Scale",
                                [](platform::Tweener& t, SceneObject& o) {
                                  t.Scale(o, {3, 3, 3}, 1);
                                },
                                [](SceneObject& o) {
                                  // The scale starts at 1, so half way to 3 is 2; from 100 it
                                  // would be far off.
                                  o.GetNode().SetLocalScale({100, 100, 100});
                                },
                                Scale, Vec3{2, 2, 2}},
                      // Yaw 0 → 90, half way 45: forward points between forward and right.
                      StartCase{"Rotate",
                                [](platform::Tweener& t, SceneObject& o) {
                                  t.Rotate(o, {0, 90, 0}, 1);
                                },
                                [](SceneObject& o) {
                                  o.GetNode().SetEuler({0, 180, 0});
                                },
                                Forward, Vec3{std::sqrt(0.5f), 0, std::sqrt(0.5f)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tweens, ATweenBegunFromACompletionStartsAtTheNextUpdate) {
  std::vector<float> second;
  // This OnComplete takes the place of the one Record attached, which is why it counts the
  // completion itself. If both ran, completed would be 2.
  Record(obj, 0, 1, 0.5f).OnComplete([&] {
    ++completed;
    tweener.Float(obj, 0, 1, 1, [&](float v) { second.push_back(v); });
  });
  tweener.Update(0.25f);
  tweener.Update(0.25f);
  EXPECT_EQ(completed, 1);
  EXPECT_THAT(second, IsEmpty());
  // The second tween was begun during the previous update but had no share in it. Had it been
  // advanced there as well, its first value here would be 0.5.
  tweener.Update(0.25f);
  EXPECT_THAT(second, ElementsAre(0.25f)) << "one frame time, not two";
}

TEST_F(Tweens, MovingToAnObjectFollowsItWhileItMoves) {
  SceneObject& target = scene.CreateObject("Target");
  target.GetNode().SetPosition({8, 0, 0});
  tweener.Move(obj, target, 1).OnComplete([&] { ++completed; });
  for (int i = 1; i <= 4; ++i) {
    target.GetNode().SetPosition({8, 4.0f * i, 0});
    tweener.Update(0.25f);
    // The way is measured from the origin to where the target is now, not where it was at the
    // beginning. At update 2 the target is at {8, 8, 0} and half the time has passed, so the
    // object is at {4, 4, 0}.
    EXPECT_TRUE(VecNear(obj.GetNode().Position(), Vec3{8, 4.0f * i, 0} * (0.25f * i)))
        << "update " << i;
  }
  EXPECT_EQ(obj.GetNode().Position(), (Vec3{8, 16, 0}));
  EXPECT_EQ(completed, 1);
}

TEST_F(Tweens, MovingToAnObjectThatGoesKeepsItsLastPlace) {
  SceneObject& target = scene.CreateObject("Target");
  target.GetNode().SetPosition({8, 0, 0});
  tweener.Move(obj, target, 1);
  tweener.Update(0.25f);
  target.GetNode().SetPosition({0, 8, 0});
  tweener.Update(0.25f);
  scene.Destroy(target);
  // The target really goes only at the end of the frame. The two updates that follow must use the
  // place remembered from the second update, {0, 8, 0}, and not the one from the beginning.
  scene.EndOfFrame();
  tweener.Update(0.25f);
  tweener.Update(0.25f);
  EXPECT_EQ(obj.GetNode().Position(), (Vec3{0, 8, 0}));
}

struct AroundCase {
  const char* name;
  Vec3 axis;
  float degrees, seconds, dt;
  Vec3 startEuler;
  friend void PrintTo(const AroundCase& c, std::ostream* os) { *os << c.name; }
};

class RotateAround : public Tweens, public ::testing::WithParamInterface<AroundCase> {};

TEST_P(RotateAround, TurnsByExactlyTheAngleInTotal) {
  const AroundCase& c = GetParam();
  SceneObject& parent = scene.CreateObject("P");
  // The turned parent sets the local axes apart from the world's, so a turn about a world axis
  // would not pass.
  parent.GetNode().SetEuler({0, 90, 0});
  SceneObject& o = scene.CreateObject("Spinner", &parent);
  o.GetNode().SetLocalEuler(c.startEuler);
  const Quat start = o.GetNode().LocalRotation();
  tweener.RotateAroundLocal(o, c.axis, c.degrees, c.seconds).OnComplete([&] { ++completed; });

  tweener.Update(c.dt);
  // Angle gives no sign, hence fabs. This first step also tells -450 degrees from -90, which end
  // in the same rotation: over 2 s at 1/60 s a step, the first turns 3.75 degrees and the second
  // only 0.75.
  const float firstTurn = std::fabs(c.degrees) * c.dt / c.seconds;
  EXPECT_NEAR(platform::Angle(start, o.GetNode().LocalRotation()), firstTurn, 1e-2f);
  // The uneven steps overshoot, as four steps of 0.3 s make 1.2 s, so the last one must turn only
  // what is left. The limit of 1000 updates keeps a tween that never completes from hanging the
  // test.
  for (int i = 0; i < 1000 && completed == 0; ++i)
    tweener.Update(c.dt);
  ASSERT_EQ(completed, 1);
  // About its own axis: the turn comes after the start rotation.
  EXPECT_TRUE(
      SameRotation(o.GetNode().LocalRotation(), start * Quat::AngleAxis(c.degrees, c.axis)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RotateAround,
    ::testing::Values(
        AroundCase{"QuarterUnevenSteps", Vec3::Up(), 90, 1, 0.3f, {30, 0, 0}},
        AroundCase{"BackwardsPastAFullTurn", Vec3::Right(), -450, 2, 1.0f / 60, {0, 45, 0}},
        AroundCase{"HalfAboutForward", Vec3::Forward(), 180, 0.5f, 0.2f, {10, 20, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tweens, ClearFromACallbackEndsTheRestWithoutTouchingFreedTweens) {
  SceneObject& other = scene.CreateObject("Other");
  Record(obj, 0, 1, 1);
  // Clears the tweener while it is in the middle of its update and while this very callback is
  // running, so neither the loop nor the callback may rely on a tween that has been freed.
  tweener.Float(obj, 0, 1, 1, [this](float) { tweener.Clear(); });
  Record(other, 0, 1, 1);
  tweener.Update(0.1f);
  // The first had its update before the clear; the third never gets one.
  EXPECT_EQ(values.size(), 1u);
  EXPECT_EQ(tweener.RunningCount(), 0u);
  tweener.Update(0.1f);
  EXPECT_EQ(values.size(), 1u);
  EXPECT_EQ(completed, 0);
}

TEST_F(Tweens, RotatingToEulerAnglesTurnsEachAxisTheShortWay) {
  obj.GetNode().SetLocalEuler({0, 350, 0});
  // Going from 350 to 10 is a turn of +20 degrees. Half way the yaw is 360, which may be read back
  // as 0 or 360, so DeltaAngle compares the two as directions.
  tweener.Rotate(obj, {0, 10, 0}, 1);
  tweener.Update(0.5);
  // Halfway through a 20-degree turn across 0, not a 340-degree one the long way round.
  EXPECT_NEAR(platform::DeltaAngle(obj.GetNode().Euler().y, 0), 0, 1e-3);
  tweener.Update(0.5);
  EXPECT_NEAR(platform::DeltaAngle(obj.GetNode().Euler().y, 10), 0, 1e-3);
  // A pitch read as 350 (that is, -10) up to 20 passes through 0, never upside down.
  obj.GetNode().SetLocalEuler({-10, 0, 0});
  tweener.Rotate(obj, {20, 0, 0}, 1);
  // The turn is 30 degrees in all, and a third of it takes the pitch from -10 to 0.
  tweener.Update(1.0 / 3);
  EXPECT_NEAR(platform::DeltaAngle(obj.GetNode().Euler().x, 0), 0, 1e-3);
}

TEST_F(Tweens, EndsOnTheUpdateWhereItsFramesAddUpToItsDuration) {
  // Frame times as the host passes them; 30 frames of 1/60 s sum to just under 0.5 s.
  for (double fps : {30.0, 60.0, 120.0})
    for (float seconds : {0.1f, 0.5f, 1.0f, 2.5f}) {
      SCOPED_TRACE(std::to_string(seconds) + " s at " + std::to_string(fps));
      // The tweener and the records are shared by all twelve combinations, so each one starts from
      // empty.
      tweener.Clear();
      completed = 0;
      values.clear();
      Record(obj, 0, 1, seconds);
      // Adding 0.5 before the cast rounds to the nearest whole frame, as the product of a float
      // length and the rate can fall just below it. The smallest count is 3, from 0.1 s at 30
      // frames per second, so there is always a value to look at before the last frame.
      const int frames = static_cast<int>(seconds * fps + 0.5);
      for (int i = 0; i < frames - 1; ++i)
        tweener.Update(1.0 / fps);
      EXPECT_EQ(completed, 0);
      EXPECT_LT(values.back(), 1.0f);
      // The tween must end on exactly this frame. Comparing the plain sum of frame times with the
      // duration could miss it by a rounding error and end one frame late.
      tweener.Update(1.0 / fps);
      EXPECT_EQ(completed, 1);
      EXPECT_EQ(values.back(), 1.0f);
    }
}

// Every tween's update and completion in the order the tweens were begun, whatever their kind:
// each completion comes right after its own tween's update and before the next tween's, so a
// callback sees the tweens before it updated this frame and those after it not yet.
TEST_F(Tweens, CallbacksFireInBeginningOrderAcrossKinds) {
  SceneObject& a = scene.CreateObject("A");
  SceneObject& b = scene.CreateObject("B");
  std::vector<std::string> log;
  // Shows where an object is at the moment of the call, which tells whether its own tween has
  // already run in this update.
  auto x = [](SceneObject& o) {
    return std::to_string(static_cast<int>(o.GetNode().Position().x));
  };
  tweener.Float(obj, 0, 4, 1, [&](float v) { log.push_back("f1 " + std::to_string(int(v))); })
      .OnComplete([&] { log.push_back("f1 done a=" + x(a) + " b=" + x(b)); });
  tweener.Move(a, {8, 0, 0}, 0.5f).OnComplete([&] {
    log.push_back("a done a=" + x(a) + " b=" + x(b));
  });
  tweener.Float(obj, 0, 4, 0.5f, [&](float v) { log.push_back("f2 " + std::to_string(int(v))); })
      .OnComplete([&] { log.push_back("f2 done b=" + x(b)); });
  tweener.Move(b, {16, 0, 0}, 0.5f).OnComplete([&] { log.push_back("b done b=" + x(b)); });
  tweener.Scale(b, {2, 2, 2}, 0.25f).OnComplete([&] { log.push_back("scale done"); });
  tweener.Update(0.25f);
  tweener.Update(0.25f);
  // The first update gives three entries, since moves log nothing until they complete and the
  // scale needs only 0.25 s. In the second, both "a done" and "f2 done" still see b at 8, because
  // b's own move comes later in the order; only "b done" sees 16.
  EXPECT_THAT(log, ElementsAre("f1 1", "f2 2", "scale done", "f1 2", "a done a=8 b=8", "f2 4",
                               "f2 done b=8", "b done b=16"));
}

// Kills and beginnings from inside callbacks, against the tweens before and after the caller.
TEST_F(Tweens, CallbacksThatCancelBeginOrRetuneOtherTweensTakeEffectInOrder) {
  SceneObject& early = scene.CreateObject("Early");
  SceneObject& late = scene.CreateObject("Late");
  SceneObject& eased = scene.CreateObject("Eased");
  SceneObject& looped = scene.CreateObject("Looped");
  std::vector<std::string> log;
  auto note = [&log](const char* what) {
    // The brackets join the space and the number into a string first, since two plain character
    // pointers cannot be added. to_string writes six decimals, which is why the expected entries
    // read like 0.500000.
    return [&log, what](float v) { log.push_back(what + (" " + std::to_string(v))); };
  };
  tweener.Float(early, 0, 1, 0.5f, note("early")).OnComplete([&] { log.push_back("early done"); });
  // On the second frame the caller cancels the tweens before and after it, retunes two after it
  // and begins one.
  struct Caller {
    int frame = 0;
    platform::TweenRef eased, looped;
  } c;
  // Holds a pointer to c because the two references in it are filled in only after this tween has
  // begun. They must be set before the second update uses them.
  tweener.Float(obj, 0, 1, 1, [&, cp = &c](float) {
    if (++cp->frame != 2) return;
    tweener.Cancel(early);  // already updated and completed this frame
    tweener.Cancel(late);   // not yet updated: gets no update this frame
    // The new curve applies to the time already passed, not from here on as a fresh start: at half
    // time the value drops from a linear 0.5 to 0.125.
    cp->eased.SetEase(Ease::kInCubic);
    // Reaches the looped tween just before the update that would have finished it. It still
    // delivers 1 in this frame, but then turns back instead of completing, so "looped done" never
    // appears.
    cp->looped.SetLoopPingPong();
    tweener.Float(obj, 10, 20, 1, note("begun"));
  });
  tweener.Float(late, 0, 1, 1, note("late")).OnComplete([&] { log.push_back("late done"); });
  c.eased = tweener.Float(eased, 0, 1, 1, note("eased"));
  c.looped = tweener.Float(looped, 0, 1, 0.5f, note("looped")).OnComplete([&] {
    log.push_back("looped done");
  });
  // Stands behind the tweens that are cancelled and retuned, to show that such changes neither
  // skip nor repeat those further on. It shares its object with the eased tween but keeps its own
  // linear curve.
  platform::TweenRef afterRef = tweener.Float(eased, 0, 1, 1, note("after"));
  for (int i = 0; i < 3; ++i)
    tweener.Update(0.25f);
  EXPECT_THAT(
      log, ElementsAre("early 0.500000", "late 0.250000", "eased 0.250000", "looped 0.500000",
                       "after 0.250000",
                       // the second frame: the retuned ones change from this frame on
                       "early 1.000000", "early done", "eased 0.125000", "looped 1.000000",
                       "after 0.500000",
                       // the begun one joins on the third, after those begun before it
                       "eased 0.421875", "looped 0.500000", "after 0.750000", "begun 12.500000"));
  // The caller cancelled by object, and neither object has had a new tween since. The early one
  // had already completed by itself, so cancelling it changed nothing in the log.
  EXPECT_FALSE(tweener.IsTweening(early));
  EXPECT_FALSE(tweener.IsTweening(late));
  EXPECT_TRUE(c.looped.Running());
  EXPECT_TRUE(afterRef.Running());
}

}  // namespace
}  // namespace platform_test
