// Laying the road from the keyboard: the geometry of straight roads and corners, undo and redo,
// and the height of the last point.
#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace editor_test {
namespace {

game::RoadClass Road(game::Direction d, int32_t rise = 0) {
  game::RoadClass r(d, 20);
  r.upDownValue = rise;
  return r;
}

using platform::Vec3;

void ExpectNear(Vec3 a, Vec3 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

struct GeometryCase {
  const char* name;
  Vec3 start;                     // the scene's startPos
  std::vector<std::string> keys;  // roads typed after the start-up
  std::vector<Vec3> points;       // the whole path afterwards
  Vec3 latestDirection;
  int32_t addedCount;
  Vec3 camera;
};

void PrintTo(const GeometryCase& c, std::ostream* out) {
  *out << c.name;
}

class RoadGeometry : public EditorFixture, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(RoadGeometry, LaysThePointsAndFramesTheLastRoad) {
  const GeometryCase& c = GetParam();
  ASSERT_TRUE(Start([&](platform::Json& scene) {
    testsupport::LevelContent::Fields(scene, "Editor", "SplineTest")["startPos"] = {
        c.start.x, c.start.y, c.start.z};
  })) << error_;
  for (const std::string& k : c.keys)
    Tap(k);
  EXPECT_EQ(Points(), c.points);
  EXPECT_EQ(Editor().PointCounter(), static_cast<int32_t>(c.points.size()));
  EXPECT_EQ(Editor().RoadCounter(), static_cast<int32_t>(c.keys.size() + 1));
  EXPECT_EQ(Editor().roads.size(), c.keys.size() + 1);
  EXPECT_EQ(Editor().startPos, c.points.back());
  EXPECT_EQ(Editor().LatestDirection(), c.latestDirection);
  EXPECT_EQ(Editor().AddedCount(), c.addedCount);
  ExpectNear(CameraNode().Position(), c.camera, "camera");
  // Ten tiles a road in each lane.
  for (const char* lane : {"LaneLeft", "LaneCentre", "LaneRight"})
    EXPECT_EQ(Find(std::string("Tiles/") + lane)
                  ->GetBehaviour<platform::ObjectController>()
                  ->SpawnCount(),
              Editor().RoadCounter() * 10);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, RoadGeometry,
    ::testing::Values(
        GeometryCase{"StartUp", {0, 0, 0}, {}, {{0, 0, 0}, {0, 0, 20}}, {0, 0, 1}, 0, {0, 70, 10}},
        GeometryCase{"TurnRight",
                     {0, 0, 0},
                     {"d"},
                     {{0, 0, 0}, {0, 0, 20}, {0, 0, 40}, {20, 0, 40}, {40, 0, 40}},
                     {1, 0, 0},
                     3,
                     {20, 70, 30}},
        GeometryCase{"RightTwiceIsStraight",
                     {0, 0, 0},
                     {"d", "d"},
                     {{0, 0, 0}, {0, 0, 20}, {0, 0, 40}, {20, 0, 40}, {40, 0, 40}, {60, 0, 40}},
                     {1, 0, 0},
                     1,
                     {50, 70, 40}},
        GeometryCase{"BackwardFoldsBack",
                     {0, 0, 0},
                     {"s"},
                     {{0, 0, 0}, {0, 0, 20}, {0, 0, 40}, {0, 0, 20}, {0, 0, 0}},
                     {0, 0, -1},
                     3,
                     {0, 70, 10}},
        GeometryCase{"Forward",
                     {0, 0, 0},
                     {"w"},
                     {{0, 0, 0}, {0, 0, 20}, {0, 0, 40}},
                     {0, 0, 1},
                     1,
                     {0, 70, 30}},
        GeometryCase{"LeftThenForwardFromAnOffsetStart",
                     {5, 1, -3},
                     {"a", "w"},
                     {{5, 1, -3},
                      {5, 1, 17},
                      {5, 1, 37},
                      {-15, 1, 37},
                      {-35, 1, 37},
                      {-55, 1, 37},
                      {-55, 1, 57},
                      {-55, 1, 77}},
                     {0, 0, 1},
                     3,
                     {-45, 71, 57}}),
    [](const ::testing::TestParamInfo<GeometryCase>& i) { return std::string(i.param.name); });

class Roads : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    ASSERT_TRUE(Start()) << error_;
  }
};

// Only the straight part of a road rises: a turn's corner legs stay level with the previous end.
TEST_F(Roads, ARiseLiftsOnlyTheRoadsOwnLeg) {
  using game::Direction;
  // Straight on from the start-up road's end (0, 0, 20).
  game::SplineTestProbe::AddRoad(Editor(), Road(Direction::forward, 5));
  EXPECT_EQ(Points().back(), (Vec3{0, 5, 40}));
  EXPECT_EQ(Editor().startPos, (Vec3{0, 5, 40}));

  // A left road brings the cursor back to (0, 0, 0), then a rising forward road turns off it.
  game::SplineTestProbe::BeforeFirstRoad(Editor(), {20, 0, 0});
  game::SplineTestProbe::AddRoad(Editor(), Road(Direction::left));
  ASSERT_EQ(Editor().startPos, (Vec3{0, 0, 0}));
  game::SplineTestProbe::AddRoad(Editor(), Road(Direction::forward, 5));
  EXPECT_EQ(Points(),
            (std::vector<Vec3>{{20, 0, 0}, {0, 0, 0}, {-20, 0, 0}, {-20, 0, 20}, {-20, 5, 40}}));
  EXPECT_EQ(Editor().PointCounter(), 5);
  EXPECT_EQ(Editor().LatestDirection(), (Vec3{0, 0, 1}));
}

// The first road is laid straight whatever its direction: there is no road before it to turn off.
TEST_F(Roads, TheFirstRoadNeverMakesACorner) {
  using game::Direction;
  const struct {
    Direction direction;
    Vec3 end;
  } cases[] = {{Direction::forward, {0, 0, 20}},
               {Direction::left, {-20, 0, 0}},
               {Direction::right, {20, 0, 0}},
               {Direction::backward, {0, 0, -20}}};
  for (const auto& c : cases) {
    game::SplineTestProbe::BeforeFirstRoad(Editor(), {0, 0, 0});
    game::SplineTestProbe::AddRoad(Editor(), Road(c.direction));
    EXPECT_EQ(Points(), (std::vector<Vec3>{{0, 0, 0}, c.end})) << static_cast<int>(c.direction);
    EXPECT_EQ(Editor().LatestDirection(), c.end * (1.0f / 20)) << static_cast<int>(c.direction);
    EXPECT_EQ(Editor().RoadCounter(), 1);
    EXPECT_EQ(Editor().PointCounter(), 2);
  }
}

TEST_F(Roads, UndoTakesBackAStraightRoadAndATurnExactly) {
  for (const char* key : {"w", "d"}) {
    const RoadState before = State();
    Tap(key);
    const size_t added = State().points.size() - before.points.size();
    EXPECT_EQ(added, key[0] == 'w' ? 1u : 3u) << key;
    Tap("c");
    EXPECT_EQ(State(), before) << "undo of " << key;
    // Taken off the stack, so the next undo has nothing left to take.
    Tap("c");
    EXPECT_EQ(State(), before) << "second undo after " << key;
  }
}

TEST_F(Roads, RepeatedUndoAndRedoWalkBackAndForthExactly) {
  // Before each road, with a height edit and the cursor taken over in between.
  std::vector<RoadState> before;
  std::vector<RoadState> after;
  const std::vector<std::string> keys = {"w", "d", "d", "s", "a"};
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i == 2) {
      Hold({"up"}, 5);
      Tap("space");
    }
    before.push_back(State());
    Tap(keys[i]);
    after.push_back(State());
  }
  ASSERT_EQ(Editor().UndoStack().size(), keys.size());

  for (size_t i = keys.size(); i-- > 0;) {
    Tap("c");
    EXPECT_EQ(State(), before[i]) << "undo back to before road " << i;
    // The undo record fields follow the latest road still standing.
    if (i > 0) {
      EXPECT_EQ(Editor().TempPos(), before[i - 1].startPos);
      EXPECT_EQ(Editor().TempDirection(), before[i - 1].latestDirection);
      EXPECT_EQ(Editor().AddedCount(),
                static_cast<int32_t>(after[i - 1].points.size() - before[i - 1].points.size()));
    }
  }
  // Nothing left to undo: the start-up road stays, and so does its cursor.
  Tap("c");
  EXPECT_EQ(State(), before[0]);
  EXPECT_EQ(Editor().roads.size(), 1u);
  EXPECT_EQ(Editor().startPos, (Vec3{0, 0, 20}));
  EXPECT_EQ(Editor().AddedCount(), 0);

  // Each redo gives back what its undo took, the height edit and the cursor made on top of a
  // road included.
  for (size_t i = 0; i < keys.size(); ++i) {
    Tap("r");
    EXPECT_EQ(State(), i + 1 < keys.size() ? before[i + 1] : after[i]) << "redo of road " << i;
  }
  EXPECT_NE(before[2], after[1]) << "the edit between roads 1 and 2 is what the redo restores";
  Tap("r");
  EXPECT_EQ(State(), after.back()) << "nothing left to redo";

  // A new road ends what could be redone.
  Tap("c");
  Tap("c");
  Tap("w");
  const RoadState withNewRoad = State();
  EXPECT_TRUE(Editor().RedoStack().empty());
  Tap("r");
  EXPECT_EQ(State(), withNewRoad);
  Tap("c");
  EXPECT_EQ(State(), after[2]);
}

TEST_F(Roads, UndoWithNothingToUndoChangesNothing) {
  const RoadState startUp = State();
  Tap("c");
  EXPECT_EQ(State(), startUp);
  Tap("w");
  EXPECT_EQ(Points().back(), (Vec3{0, 0, 40})) << "the next road goes on from the start-up road";
}

TEST_F(Roads, ARoadAndAnUndoInOneFrameOnlyAddTheRoad) {
  host_->GetInput().KeyDown("w");
  host_->GetInput().KeyDown("c");
  Frames(1);
  EXPECT_EQ(Points().size(), 3u);
  EXPECT_EQ(Editor().RoadCounter(), 2);
}

TEST_F(Roads, HeightKeysMoveTheLastPointButNotTheCursor) {
  Hold({"up"}, 10);
  EXPECT_NEAR(Points().back().y, 1.0f, 1e-5f);
  EXPECT_EQ(Editor().startPos, (Vec3{0, 0, 20}));
  Tap("w");
  EXPECT_EQ(Points().back(), (Vec3{0, 0, 40})) << "without Space the road starts at the old cursor";
  EXPECT_NEAR(Points()[1].y, 1.0f, 1e-5f);

  Hold({"down"}, 5);
  EXPECT_NEAR(Points().back().y, -0.5f, 1e-5f);
  Tap("space");
  EXPECT_NEAR(Editor().startPos.y, -0.5f, 1e-5f);
  Tap("w");
  EXPECT_NEAR(Points().back().y, -0.5f, 1e-5f)
      << "after Space the road starts at the lowered point";
  EXPECT_EQ(Points().back().z, 60.0f);

  // Up and down together: only the first that applies.
  const float y = Points().back().y;
  Hold({"up", "down"}, 3);
  EXPECT_NEAR(Points().back().y, y + 0.3f, 1e-5f);
}

TEST_F(Roads, ScrollRaisesTheLastPointByTwiceTheAxis) {
  Scroll(0.3f);
  EXPECT_NEAR(Points().back().y, 0.6f, 1e-5f);
  Scroll(-0.5f);
  EXPECT_NEAR(Points().back().y, -0.4f, 1e-5f);
  EXPECT_EQ(Editor().startPos, (Vec3{0, 0, 20}));
  EXPECT_EQ(Points().size(), 2u);
}

}  // namespace
}  // namespace editor_test
