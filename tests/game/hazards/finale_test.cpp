#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/effects/rig_waker.h"
#include "hazards_fixture.h"
#include "platform/animation/pose_rig.h"
#include "platform/math/quat.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "platform/ui/widgets.h"

namespace hazards_test {
namespace {

using platform::Json;
using platform::Quat;
using platform::Vec3;

constexpr double kSlack = kFrame + 1e-6;
const std::string kLine = "Finish/FinishLine/";

enum class Finale { kRed, kNormal, kGreen };

class Finales : public HazardsFixture {
 protected:
  // Runs on the centre lane until the finish line takes the character.
  double RunToFinish() {
    Run();
    EXPECT_TRUE(RunUntil([&] { return Finish().isFinish; }, 10)) << "the finish not reached";
    return Now();
  }
  double SwitchedOn(const std::string& path) const {
    return FirstTime("active", "object", path, "active", true);
  }
};

// The look at the finish picks the finale; each keeps its own timeline to the win.
TEST_F(Finales, TheLookPicksTheFinaleAndItsTimelineEndsInTheWin) {
  struct Case {
    const char* name;
    int32_t balance;
    Finale finale;
  };
  const Case cases[] = {
      {"RED2", 10, Finale::kRed},      {"RED1", 30, Finale::kRed},
      {"NORMAL", 50, Finale::kNormal}, {"GREEN1", 70, Finale::kGreen},
      {"GREEN2", 90, Finale::kGreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace_.clear();
    Level(c.balance, {});
    const bool flight = c.finale != Finale::kNormal;
    const std::string side = c.finale == Finale::kRed ? "Red" : "Green";
    // A marker well above or below the road: the character still turns about the vertical only.
    platform::Node& marker = Find(kLine + side + "FinalPos").GetNode();
    marker.SetPosition(marker.Position() + Vec3{0, c.finale == Finale::kRed ? 3.0f : -2.0f, 0});
    platform::SceneObject& cam = Scene().FindFirst<platform::Camera>()->GetObject();
    platform::Node& camPos = Find(kLine + side + "CamPos").GetNode();

    const double hit = RunToFinish();
    EXPECT_TRUE(player_->isFinish);
    EXPECT_EQ(player_->followSpeed, 0);
    EXPECT_EQ(follower_->followSpeed, 0);
    EXPECT_EQ(cam.Parent(), nullptr) << "the camera is off the character";
    const Vec3 camAt = cam.GetNode().Position();
    const Vec3 standing = player_->GetNode().Position();

    double turned = -1, arrived = -1, reached = -1;
    float worstTilt = 0;
    while (Now() < hit + 5) {
      Frames(1);
      const double t = Now() - hit;
      if (turned < 0 && platform::Angle(cam.GetNode().Rotation(), camPos.Rotation()) < 0.05f) {
        turned = t;
        if (flight) {
          EXPECT_NEAR(platform::Distance(cam.GetNode().Position(), camAt) /
                          platform::Distance(camPos.Position(), camAt),
                      0.5, 0.02)
              << "half way while the rotation ends: the move runs linearly over 2 s";
        }
      }
      if (arrived < 0 && platform::Distance(cam.GetNode().Position(), camPos.Position()) < 1e-3f)
        arrived = t;
      if (reached < 0 &&
          platform::Distance(player_->GetNode().Position(), marker.Position()) < 1e-3f)
        reached = t;
      worstTilt = std::fmax(worstTilt, platform::Distance(player_->GetNode().Up(), Vec3::Up()));
    }
    EXPECT_LT(worstTilt, 1e-4f) << "turns about the vertical axis only";

    const double win = FirstTime("active", "object", "Canvas/InGamePanel", "active", false);
    EXPECT_NEAR(win - hit, flight ? 3.5 : 1.5, kSlack);
    EXPECT_NEAR(SwitchedOn("Canvas/WinPanel") - win, 1, kSlack);
    const std::vector<Json> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["won"], true);
    EXPECT_EQ(reports[0]["score"], double(c.balance));
    EXPECT_EQ(Falls(), std::vector<std::string>{});
    EXPECT_EQ(TriggersOn(kLine + "RedFans/"),
              std::vector<std::string>(c.finale == Finale::kRed ? 2 : 0, "isWin"));
    EXPECT_EQ(TriggersOn(kLine + "GreenFans/"),
              std::vector<std::string>(c.finale == Finale::kGreen ? 3 : 0, "isWin"));
    const double dance = FirstTime("trigger", "name", "Dancing");
    const double confetti =
        SwitchedOn(kLine + (flight ? side : std::string("Normal")) + "Confetti");
    if (flight) {
      EXPECT_NEAR(turned, 1, kSlack) << "the camera's rotation takes 1 s";
      EXPECT_NEAR(arrived, 2, kSlack) << "its move takes 2 s";
      EXPECT_NEAR(reached, 2, kSlack) << "the character reaches its marker in 2 s";
      EXPECT_NEAR(dance - hit, 2, kSlack);
      EXPECT_NEAR(confetti - hit, 2, kSlack);
      EXPECT_EQ(SwitchedOn(kLine + "NormalConfetti"), -1);
    } else {
      EXPECT_EQ(dance, hit);
      EXPECT_EQ(confetti, hit);
      EXPECT_LT(platform::Distance(Find(kLine + "NormalConfetti").GetNode().Position(), standing),
                1e-4f)
          << "the confetti goes to the character";
      EXPECT_LT(platform::Distance(cam.GetNode().Position(), camAt), 1e-5f) << "the camera stays";
      EXPECT_LT(platform::Distance(player_->GetNode().Position(), standing), 1e-5f);
    }
    EXPECT_EQ(SwitchedOn(kLine + "GrassEffect"), c.finale == Finale::kGreen ? hit : -1);
    EXPECT_EQ(SwitchedOn(kLine + (c.finale == Finale::kRed ? "GreenConfetti" : "RedConfetti")), -1);
  }
}

// Where the main camera shows a world point, in its view's -1..1 across and up; false behind it.
bool OnView(const platform::Camera& cam, Vec3 p, float& x, float& y) {
  const Vec3 v = cam.ViewMatrix().MultiplyPoint3x4(p);
  if (v.z <= cam.nearClip) return false;
  const Vec3 ndc = cam.ProjectionMatrix(cam.Aspect()).MultiplyPoint(v);
  x = ndc.x;
  y = ndc.y;
  return true;
}

// Whether the sight line from the eye to a point passes through the banner's cloth: a band
// across the line's plane from 2.3 to 2.95 up, 3.5 either side.
bool BehindTheCloth(const platform::Node& line, Vec3 eye, Vec3 p) {
  const auto local = [&](Vec3 w) {
    const Vec3 d = w - line.Position();
    return Vec3{platform::Dot(d, line.Right()), platform::Dot(d, line.Up()),
                platform::Dot(d, line.Forward())};
  };
  const Vec3 a = local(eye), b = local(p);
  if (a.z * b.z >= 0) return false;
  const float f = a.z / (a.z - b.z);
  const float x = a.x + (b.x - a.x) * f, y = a.y + (b.y - a.y) * f;
  return y > 2.3f && y < 2.95f && std::fabs(x) < 3.5f;
}

// Every frame of each finale, from the contact to the win panel, shows the character whole: its
// feet and its head, inside the view with a margin, on the portrait screen the game is made for.
// The normal finale stops the character past the banner, not short of it.
TEST_F(Finales, TheCameraKeepsTheCharacterInViewThroughEveryFinale) {
  struct Case {
    const char* name;
    int32_t balance;
  };
  for (const Case& c : {Case{"red", 10}, Case{"normal", 50}, Case{"green", 90}}) {
    SCOPED_TRACE(c.name);
    trace_.clear();
    Level(c.balance, {});
    const double hit = RunToFinish();
    const platform::Camera& cam = *platform::Camera::Main(Scene());
    platform::Node& line = Find("Finish/FinishLine").GetNode();
    EXPECT_GT(platform::Dot(player_->GetNode().Position() - line.Position(), line.Forward()), 0.3f)
        << "the finish stops the character past the banner";
    float worst = 0;
    double worstAt = 0;
    int frames = 0;
    while (Now() < hit + 4.6) {
      Frames(1);
      ++frames;
      const Vec3 feet = player_->GetNode().Position();
      // Once the camera has arrived nothing of the banner's cloth stands before the character.
      if (Now() >= hit + 2) {
        for (const Vec3 p : {feet, feet + Vec3{0, 1.0f, 0}, feet + Vec3{0, 1.6f, 0}})
          EXPECT_FALSE(BehindTheCloth(line, cam.GetNode().Position(), p))
              << "at " << Now() - hit << " s, " << p.y - feet.y << " up";
      }
      for (const Vec3 p : {feet, feet + Vec3{0, 1.6f, 0}}) {
        float x = 0, y = 0;
        const bool front = OnView(cam, p, x, y);
        const float out = front ? std::fmax(std::fabs(x), std::fabs(y)) : 9;
        if (out > worst) {
          worst = out;
          worstAt = Now() - hit;
        }
      }
    }
    EXPECT_GT(frames, 250);
    EXPECT_LT(worst, 0.92f) << "the character leaves the view at " << worstAt << " s";
  }
}

// The win panel says how it went: stars from the final score, the finale reached, the level.
TEST_F(Finales, TheWinPanelShowsTheStarsTheFinaleAndTheLevel) {
  struct Case {
    int32_t balance;
    const char* stars;
    const char* detail;
  };
  const Case cases[] = {
      {10, "\u2605\u2606\u2606", "Red finale \u00b7 Level 1"},
      {50, "\u2605\u2606\u2606", "Finish line \u00b7 Level 1"},
      {70, "\u2605\u2605\u2606", "Green finale \u00b7 Level 1"},
      {90, "\u2605\u2605\u2605", "Green finale \u00b7 Level 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.balance);
    Level(c.balance, {});
    RunToFinish();
    const platform::TextLabel& stars =
        *Find("Canvas/WinPanel/Stars").GetBehaviour<platform::TextLabel>();
    EXPECT_EQ(stars.text, "") << "nothing before the panel";
    ASSERT_TRUE(RunUntil([&] { return Find("Canvas/WinPanel").ActiveSelf(); }, 6));
    Frames(1);
    EXPECT_EQ(stars.text, c.stars);
    EXPECT_EQ(Find("Canvas/WinPanel/Detail").GetBehaviour<platform::TextLabel>()->text, c.detail);
  }
}

TEST_F(Finales, LookTargetTurnsAboutTheVerticalBySmoothingSteps) {
  Level(50, {});
  game::FinalContoller& line = Finish();
  platform::SceneObject& guard = Scene().CreateObject("Guard");
  platform::Node& g = guard.GetNode();
  const float step = 3 * line.FrameTime();
  ASSERT_GT(step, 0);

  // Right of it, high above: one step turns it by that fraction of 90 degrees, level.
  line.LookTarget({10, 50, 0}, guard);
  EXPECT_NEAR(platform::Angle(g.Rotation(), Quat::Identity()), 90 * step, 1e-3f);
  EXPECT_GT(g.Forward().x, 0) << "towards the target";
  EXPECT_LT(platform::Distance(g.Up(), Vec3::Up()), 1e-5f);
  for (int i = 0; i < 400; ++i)
    line.LookTarget({10, -30, 0}, guard);
  EXPECT_LT(platform::Distance(g.Forward(), Vec3::Right()), 1e-3f) << "settles facing it";

  // Straight above or below the guard there is nothing to turn to.
  for (const Vec3 target : {Vec3{0, 5, 0}, Vec3{1e-6f, -5, 0}}) {
    const Quat before = g.Rotation();
    line.LookTarget(target, guard);
    EXPECT_EQ(g.Rotation(), before);
  }
}

// A character that touched an obstacle first gets no finale.
TEST_F(Finales, ADeadCharacterGetsNoFinale) {
  Level(50, {{"Hazard", "Block", 0, 55}});
  Run();
  ASSERT_TRUE(RunUntil([&] { return player_->isDead; }, 10));
  Finish().OnTriggerEnter(PlayerCollider());
  Seconds(4);
  EXPECT_FALSE(Finish().isFinish);
  EXPECT_FALSE(player_->isFinish);
  EXPECT_EQ(Scene().FindFirst<platform::Camera>()->GetObject().Parent()->Name(), "PlayerRoot");
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0]["won"], false);
}

// The fans are people, not posts: each of both groups has a body of its own parts, each part
// drawn from a mesh of its own, and they wait with their arms down and their rig off until their
// finale's "isWin", then cheer with both arms up; the other group's fans keep waiting.
TEST_F(Finales, TheFansAreLowPolyPeopleWhoCheerAtTheirFinale) {
  const char* const kParts[] = {
      "Hips",      "Hips/Torso", "Hips/Torso/Head", "Hips/Torso/ArmL", "Hips/Torso/ArmR",
      "Hips/LegL", "Hips/LegR"};
  Level(90, {});
  std::vector<std::string> fans;
  for (const char* group : {"GreenFans", "RedFans"})
    for (platform::Node* fan : Find(kLine + group).GetNode().Children())
      fans.push_back(kLine + group + "/" + std::string(fan->GetObject().Name()));
  ASSERT_EQ(fans.size(), 5u);
  // How far up a fan's hand is from its shoulder: -1 hanging, 1 straight up.
  auto armUp = [&](const std::string& fan, const char* arm) {
    return Find(fan + "/Hips/Torso/" + arm).GetNode().TransformDirection(Vec3::Down()).y;
  };
  for (const std::string& fan : fans) {
    SCOPED_TRACE(fan);
    for (const char* part : kParts) {
      const auto* r = Find(fan + "/" + part).GetBehaviour<platform::Renderer>();
      ASSERT_NE(r, nullptr) << part;
      ASSERT_NE(r->GetMesh(), nullptr) << part;
      EXPECT_GE(r->GetMesh()->VertexCount(), 8u) << part;
    }
    EXPECT_LT(armUp(fan, "ArmL"), -0.8f) << "arms down while waiting";
  }
  Seconds(1);
  for (const std::string& fan : fans)
    EXPECT_FALSE(Find(fan).GetBehaviour<platform::PoseRig>()->Enabled())
        << fan << ": a waiting fan's rig costs nothing a frame";
  RunToFinish();
  Seconds(1);
  for (const std::string& fan : fans) {
    SCOPED_TRACE(fan);
    const bool green = fan.find("GreenFans") != std::string::npos;
    EXPECT_EQ(Find(fan).GetBehaviour<platform::PoseRig>()->Enabled(), green);
    EXPECT_EQ(Find(fan).GetBehaviour<game::RigWaker>()->Enabled(), !green) << "done once woken";
    for (const char* arm : {"ArmL", "ArmR"}) {
      if (green) {
        EXPECT_GT(armUp(fan, arm), 0.7f) << arm << " up in the cheer";
      } else {
        EXPECT_LT(armUp(fan, arm), -0.8f) << arm << " still down";
      }
    }
  }
}

// An obstacle on the character's way to its finale marker still stops it and loses the level,
// since its loss comes before the finale's win; the finale plays to its end.
TEST_F(Finales, AnObstacleTouchedAfterTheFinishLoses) {
  // The red marker stands at (-2.5, 0, 64.5); the character flies there from about (0, 0, 60.6).
  Level(10, {{"Hazard", "Block", -1.25f, 62.6f}});
  const double hit = RunToFinish();
  ASSERT_TRUE(RunUntil([&] { return player_->isDead; }, 2)) << "the flight meets the obstacle";
  const double touched = Now();
  EXPECT_LT(touched - hit, 2);
  EXPECT_EQ(Falls(), std::vector<std::string>{"Falling2"});
  Seconds(4);
  const double lost = FirstTime("active", "object", "Canvas/InGamePanel", "active", false);
  EXPECT_NEAR(lost - touched, 1.5, kSlack);
  EXPECT_GT(SwitchedOn("Canvas/LosePanel"), 0);
  EXPECT_EQ(SwitchedOn("Canvas/WinPanel"), -1);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0]["won"], false);
  EXPECT_NEAR(SwitchedOn(kLine + "RedConfetti") - hit, 2, kSlack) << "the finale plays on";
  EXPECT_NEAR(FirstTime("trigger", "name", "Dancing") - hit, 2, kSlack);
}

}  // namespace
}  // namespace hazards_test
