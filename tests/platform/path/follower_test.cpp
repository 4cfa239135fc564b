// The follower and the positioner: world speed by arc length, the ends, the frame it carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "path_fixture.h"
#include "platform/core/node.h"
#include "platform/path/path_follower.h"
#include "platform/path/path_positioner.h"

namespace path_test {
namespace {

using platform::Path;
using platform::PathFollower;
using platform::PathInterpolation;
using platform::PathWrapMode;
using platform::Vec3;

class Following : public PathScene {
 protected:
  PathFollower& Follow(Path& p, float speed, PathWrapMode mode = PathWrapMode::kClamp,
                       float start = 0) {
    platform::SceneObject& o = driver.scene.CreateObject("Runner");
    PathFollower& f = driver.scene.AddBehaviour<PathFollower>(o);
    f.followSpeed = speed;
    f.wrapMode = mode;
    f.startDistance = start;
    f.SetDistance(start);
    f.SetPath(&p);
    return f;
  }
};

class WorldSpeed : public Following, public ::testing::WithParamInterface<PathInterpolation> {};

// However unevenly the editor spaced the points, 10 units per second is 10 units of road
// every second, measured on the positions the object actually took.
TEST_P(WorldSpeed, IsTheFollowSpeedEverySecond) {
  const PathInterpolation kind = GetParam();
  auto pts = UnevenRoad();
  Path& road = MakePath(kind == PathInterpolation::kBezier ? WithHandles(pts) : pts, kind);
  ASSERT_GT(road.Length(), 160);
  driver.dt = 1.0 / 120;  // fine steps, so the measured chords cut no corner of a Linear road
  PathFollower& f = Follow(road, 10);
  const platform::Node& node = f.GetNode();
  ASSERT_TRUE(Near(node.Position(), road.GetPoint(0).position, 1e-4f));
  driver.Step();

  float worst = 0;
  for (int second = 0; second < 15; ++second) {
    float travelled = 0;
    Vec3 last = node.Position();
    for (int frame = 0; frame < 120; ++frame) {
      driver.Step();
      travelled += Distance(last, node.Position());
      last = node.Position();
    }
    EXPECT_NEAR(travelled, 10, 0.05) << "second " << second;
    worst = std::max(worst, std::fabs(travelled - 10));
  }
  EXPECT_NEAR(f.Distance(), 150.0f + 10.0f / 120, 1e-2);
  RecordProperty("worstSpeedError", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WorldSpeed,
    ::testing::Values(PathInterpolation::kCatmullRom, PathInterpolation::kBezier,
                      PathInterpolation::kLinear, PathInterpolation::kBSpline),
    [](const auto& info) {
      return std::string(platform::EnumNames<PathInterpolation>::kNames[int(info.param)].second);
    });

TEST_F(Following, EndsAsItsWrapModeSays) {
  struct Case {
    PathWrapMode mode;
    float speed, seconds, distance;
    bool atEnd;
    float facingZ;  // +1 facing along the +z path, -1 facing back
  };
  for (const Case c : {Case{PathWrapMode::kClamp, 10, 3, 20, true, 1},
                       Case{PathWrapMode::kLoop, 10, 2.5f, 5, false, 1},
                       Case{PathWrapMode::kPingPong, 10, 2.5f, 15, false, -1},
                       Case{PathWrapMode::kPingPong, 10, 4.5f, 5, false, 1},
                       Case{PathWrapMode::kClamp, -4, 1, 16, false, -1},
                       Case{PathWrapMode::kClamp, -4, 6, 0, true, -1},
                       Case{PathWrapMode::kLoop, -4, 6, 16, false, -1},
                       Case{PathWrapMode::kClamp, 0, 2, 20, true, 1}}) {
    driver.scene.Unload();
    Path& line = MakePath(Points({{0, 0, 0}, {0, 0, 20}}), PathInterpolation::kLinear);
    PathFollower& f = Follow(line, c.speed, c.mode, c.speed >= 0 ? 0 : 20);
    if (c.speed == 0) f.SetDistance(25);  // held within the path
    Seconds(c.seconds);
    SCOPED_TRACE(std::to_string(int(c.mode)) + " speed " + std::to_string(c.speed) + " for " +
                 std::to_string(c.seconds));
    EXPECT_NEAR(f.Distance(), c.distance, 1e-3);
    EXPECT_EQ(f.AtEnd(), c.atEnd);
    EXPECT_NEAR(f.Percent(), c.distance / 20, 1e-4);
    EXPECT_TRUE(Near(f.GetNode().Position(), {0, 0, c.distance}, 1e-3f));
    EXPECT_TRUE(Near(f.GetNode().Forward(), {0, 0, c.facingZ}, 1e-4f));
  }
}

TEST_F(Following, FacesAlongThePathWithItsUp) {
  // Straight +z, a turn onto +x, then a 45-degree rise along +x.
  Path& road = MakePath(Points({{0, 0, 0}, {0, 0, 20}, {20, 0, 20}, {40, 20, 20}}),
                        PathInterpolation::kLinear);
  PathFollower& f = Follow(road, 0);
  driver.Step();
  const platform::Node& n = f.GetNode();
  struct Case {
    float distance;
    Vec3 forward, up, euler;
  };
  const float h = std::sqrt(0.5f);
  for (const Case c :
       {Case{10, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}}, Case{30, {1, 0, 0}, {0, 1, 0}, {0, 90, 0}},
        Case{40 + 10 * std::sqrt(2.0f), {h, h, 0}, {-h, h, 0}, {315, 90, 0}}}) {
    f.SetDistance(c.distance);
    SCOPED_TRACE(c.distance);
    EXPECT_TRUE(Near(n.Forward(), c.forward, 1e-4f));
    EXPECT_TRUE(Near(n.Up(), c.up, 1e-4f));
    const Vec3 e = n.Euler();
    EXPECT_NEAR(platform::DeltaAngle(e.x, c.euler.x), 0, 0.01);
    EXPECT_NEAR(platform::DeltaAngle(e.y, c.euler.y), 0, 0.01);
    EXPECT_NEAR(platform::DeltaAngle(e.z, c.euler.z), 0, 0.01);
  }
}

TEST_F(Following, CarriesAChildThatSteersInItsFrame) {
  Path& road = MakePath(Points({{0, 0, 0}, {0, 0, 20}, {20, 0, 20}}), PathInterpolation::kLinear);
  PathFollower& f = Follow(road, 0);
  f.offset = {0, 0.5f, 0};
  platform::SceneObject& character = driver.scene.CreateObject("Character", &f.GetObject());
  character.GetNode().SetLocalPosition({1.5f, 0, 0});  // steered to the right
  f.SetDistance(30);
  driver.Step();
  // On the +x leg, right is -z.
  EXPECT_TRUE(Near(f.GetNode().Position(), {10, 0.5f, 20}, 1e-4f));
  EXPECT_TRUE(Near(character.GetNode().Position(), {10, 0.5f, 18.5f}, 1e-4f));
}

TEST_F(Following, MovesWithThePathWhenThePathChanges) {
  Path& road = MakePath(Points({{0, 0, 0}, {0, 0, 20}}), PathInterpolation::kLinear);
  PathFollower& f = Follow(road, 0);
  f.SetDistance(10);
  driver.Step();
  ASSERT_TRUE(Near(f.GetNode().Position(), {0, 0, 10}, 1e-4f));
  // The editor raises the far end: a standing follower is carried with the road.
  ASSERT_TRUE(road.SetPoint(1, At(0, 20, 20)));
  EXPECT_TRUE(Near(f.GetNode().Position(), Vec3{0, 20, 20}.Normalized() * 10, 1e-3f));
  // Switched to another path, it stands on that one.
  Path& other = MakePath(Points({{5, 0, 0}, {5, 0, 40}}), PathInterpolation::kLinear, "Other");
  f.SetPath(&other);
  EXPECT_TRUE(Near(f.GetNode().Position(), {5, 0, 10}, 1e-4f));
  // ...and no longer listens to the first.
  ASSERT_TRUE(road.SetPoint(1, At(0, 0, 20)));
  EXPECT_TRUE(Near(f.GetNode().Position(), {5, 0, 10}, 1e-4f));
  // A destroyed path leaves it where it was, without a fault.
  driver.scene.Destroy(other.GetObject());
  driver.Step();
  EXPECT_EQ(f.GetPath(), nullptr);
  f.followSpeed = 5;
  driver.Step();
  EXPECT_TRUE(Near(f.GetNode().Position(), {5, 0, 10}, 1e-4f));
}

using Positioning = PathScene;

TEST_F(Positioning, StandsAtItsPercentAndFollowsThePath) {
  Path& road = MakePath(Points({{0, 0, 0}, {0, 0, 20}, {20, 0, 20}}), PathInterpolation::kLinear);
  // Made as a scene load makes it: fields first, then the moments.
  driver.scene.HoldMoments();
  platform::SceneObject& o = driver.scene.CreateObject("Item");
  auto& pos = driver.scene.AddBehaviour<platform::PathPositioner>(o);
  pos.path = &road;
  pos.percent = 0.25f;
  driver.scene.AddBehaviour<platform::PathPositioner>(driver.scene.CreateObject("Unset"));
  driver.scene.ReleaseMoments();
  EXPECT_EQ(o.GetNode().Position(), Vec3::Zero());  // placed when first active
  driver.Step();
  EXPECT_TRUE(Near(o.GetNode().Position(), {0, 0, 10}, 1e-4f));
  pos.SetPercent(0.75f);
  EXPECT_TRUE(Near(o.GetNode().Position(), {10, 0, 20}, 1e-4f));
  EXPECT_TRUE(Near(o.GetNode().Forward(), {1, 0, 0}, 1e-4f));
  pos.SetPercent(1.5f);
  EXPECT_FLOAT_EQ(pos.Percent(), 1);
  EXPECT_TRUE(Near(o.GetNode().Position(), {20, 0, 20}, 1e-4f));
  // The road grows: the end moves, and so does what stands at 100%.
  ASSERT_TRUE(road.SetPoint(3, At(20, 0, 40)));
  EXPECT_TRUE(Near(o.GetNode().Position(), {20, 0, 40}, 1e-4f));
  // Switched off, it stops listening; switched on again, it catches up.
  o.SetActive(false);
  ASSERT_TRUE(road.SetPoint(3, At(20, 0, 60)));
  EXPECT_TRUE(Near(o.GetNode().Position(), {20, 0, 40}, 1e-4f));
  o.SetActive(true);
  EXPECT_TRUE(Near(o.GetNode().Position(), {20, 0, 60}, 1e-4f));
}

}  // namespace
}  // namespace path_test
