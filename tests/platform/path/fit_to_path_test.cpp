// What follows a path's length and extent rather than fixed numbers: a place before the end, a
// copy count per length, and scenery placed and sized from the path's box.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "path_fixture.h"
#include "platform/core/node.h"
#include "platform/path/object_controller.h"
#include "platform/path/path_bounds.h"
#include "platform/path/path_positioner.h"
#include "platform/scene/scene_file.h"

namespace path_test {
namespace {

using platform::Path;
using platform::PathInterpolation;
using platform::Vec3;

class FitToPath : public PathScene {
 protected:
  // Made as a scene load makes them: fields first, then the moments.
  template <class T>
  T& Make(const std::string& name, const std::function<void(T&)>& set) {
    driver.scene.HoldMoments();
    platform::SceneObject& o = driver.scene.CreateObject(name);
    T& b = driver.scene.AddBehaviour<T>(o);
    set(b);
    driver.scene.ReleaseMoments();
    driver.Step();
    return b;
  }
  size_t LiveChildren(const platform::Behaviour& b) const {
    size_t n = 0;
    for (platform::Node* c : b.GetNode().Children())
      n += c->GetObject().PendingDestroy() ? 0 : 1;
    return n;
  }
  platform::TemplateLibrary library;
};

TEST_F(FitToPath, APositionerStandsItsDistanceBeforeTheEndWhateverTheLength) {
  Path& road = MakePath(Points({{0, 0, 0}, {0, 0, 20}, {20, 0, 20}}), PathInterpolation::kLinear);
  auto& finish = Make<platform::PathPositioner>("Finish", [&](platform::PathPositioner& p) {
    p.path = &road;
    p.percent = 0.5f;  // unused while distanceFromEnd is set
    p.distanceFromEnd = 5;
  });
  EXPECT_TRUE(Near(finish.GetNode().Position(), {15, 0, 20}, 1e-4f));
  EXPECT_TRUE(Near(finish.GetNode().Forward(), {1, 0, 0}, 1e-4f));
  // The road is laid again, longer and another way: still 5 before its end.
  road.SetPoints(Points({{0, 0, 0}, {0, 0, 20}, {-40, 0, 20}, {-40, 0, 60}}));
  EXPECT_TRUE(Near(finish.GetNode().Position(), {-40, 0, 55}, 1e-4f));
  EXPECT_TRUE(Near(finish.GetNode().Forward(), {0, 0, 1}, 1e-4f));
  // Shorter than the distance: the start. Back to 0: the percent again.
  finish.SetDistanceFromEnd(500);
  EXPECT_TRUE(Near(finish.GetNode().Position(), {0, 0, 0}, 1e-4f));
  finish.SetDistanceFromEnd(0);
  EXPECT_TRUE(Near(finish.GetNode().Position(), {-30, 0, 20}, 1e-4f));
}

TEST_F(FitToPath, ACountPerLengthFollowsThePathAsItChanges) {
  Path& road = MakePath(Points({{0, 0, 0}, {0, 0, 200}}), PathInterpolation::kLinear);
  platform::SceneObject& tree = library.Store().CreateObject("Tree");
  auto& row = Make<platform::ObjectController>("Trees", [&](platform::ObjectController& c) {
    c.path = &road;
    c.objects = {{&tree, "templates/Tree.json"}};
    c.spawnCount = 99;  // overruled by the length
    c.copiesPer100Units = 4;
  });
  EXPECT_EQ(row.SpawnCount(), 8);
  EXPECT_EQ(LiveChildren(row), 8u);
  const platform::ObjectRef first = row.Spawned()[0];
  // Longer: more copies, the first ones kept and spread over the whole road.
  road.SetPoints(Points({{0, 0, 0}, {0, 0, 200}, {150, 0, 200}}));
  EXPECT_EQ(row.SpawnCount(), 14);
  EXPECT_EQ(LiveChildren(row), 14u);
  EXPECT_EQ(row.Spawned()[0].Get(), first.Get());
  EXPECT_TRUE(Near(row.Spawned().back()->GetNode().Position(), {150, 0, 200}, 1e-3f));
  // Shorter: the extras go at the frame's end.
  road.SetPoints(Points({{0, 0, 0}, {0, 0, 60}}));
  driver.Step();
  EXPECT_EQ(row.SpawnCount(), 2);
  EXPECT_EQ(LiveChildren(row), 2u);
  EXPECT_TRUE(Near(row.Spawned()[1]->GetNode().Position(), {0, 0, 60}, 1e-3f));
  // Without the field the count is the file's, whatever the length.
  auto& fixed = Make<platform::ObjectController>("Fixed", [&](platform::ObjectController& c) {
    c.path = &road;
    c.objects = {{&tree, "templates/Tree.json"}};
    c.spawnCount = 3;
  });
  road.SetPoints(Points({{0, 0, 0}, {0, 0, 900}}));
  EXPECT_EQ(fixed.SpawnCount(), 3);
  EXPECT_EQ(LiveChildren(fixed), 3u);
  EXPECT_EQ(row.SpawnCount(), 36);
}

TEST_F(FitToPath, BoundsPlaceAndSizeTheirObjectAroundTheCurve) {
  // An L of two 40-unit legs, rising 4.
  Path& road = MakePath(Points({{0, 0, 0}, {0, 2, 40}, {-40, 4, 40}}), PathInterpolation::kLinear);
  auto& ground = Make<platform::PathBounds>("Ground", [&](platform::PathBounds& b) {
    b.path = &road;
    b.margin = {80, 0, 80};
    b.offset = {0, -0.3f, 0};
    b.sizeScale = {1, 0, 1};
  });
  EXPECT_TRUE(Near(ground.GetNode().Position(), {-20, -0.3f, 20}, 1e-4f));
  EXPECT_TRUE(Near(ground.GetNode().LocalScale(), {200, 1, 200}, 1e-3f));
  auto& mountain = Make<platform::PathBounds>("Mountain", [&](platform::PathBounds& b) {
    b.path = &road;
    b.margin = {100, 0, 100};
    b.anchor = {1, 0, 0.5f};
  });
  mountain.GetNode().SetLocalScale({3, 2, 3});
  // The road turns right instead: the scenery follows; the mountain keeps its own scale.
  road.SetPoints(Points({{0, 0, 0}, {0, -1, 40}, {60, 0, 40}}));
  EXPECT_TRUE(Near(ground.GetNode().Position(), {30, -1.3f, 20}, 1e-4f));
  EXPECT_TRUE(Near(ground.GetNode().LocalScale(), {220, 1, 200}, 1e-3f));
  EXPECT_TRUE(Near(mountain.GetNode().Position(), {160, -1, 20}, 1e-4f));
  EXPECT_TRUE(Near(mountain.GetNode().LocalScale(), {3, 2, 3}, 1e-6f));

  // The curve's bulge counts, not only its points: a smooth path swings out of its points' box
  // on the way into the corner.
  road.SetInterpolation(PathInterpolation::kCatmullRom);
  road.SetPoints(Points({{0, 0, 0}, {0, 0, 40}, {40, 0, 40}, {40, 0, 80}}));
  Vec3 min, max;
  ASSERT_TRUE(platform::PathBounds::BoxOf(road, min, max));
  EXPECT_LT(min.x, -0.5f);
  EXPECT_GT(max.x, 40.5f);
  EXPECT_TRUE(Near(ground.GetNode().Position(),
                   {(min.x + max.x) / 2, min.y - 0.3f, (min.z + max.z) / 2}, 1e-3f));
}

}  // namespace
}  // namespace path_test
