// Continuing saved levels, up to the largest the format holds: the layout laid again as it was,
// the tiles under the items switched off, in time that grows with the level, not its square.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "level_maker.h"
#include "support/temp_dir.h"

namespace editor_test {
namespace {

using platform::Vec3;

// Where two texts part, with a little of each: the whole of a level is too much to print.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i])
    ++i;
  const size_t from = i > 60 ? i - 60 : 0;
  return "at " + std::to_string(i) + ": ..." + a.substr(from, 120) + "\n  vs ..." +
         b.substr(from, 120);
}

TEST_F(EditorFixture, TheLevelMakerLaysItsRoadsAsTheEditorDoes) {
  // Both slopes of the sawtooth, every rise, away from the origin.
  level_maker::Options o;
  o.roads = 11;
  o.pairsPerSlope = 2;
  o.start = {-300, 4, 50};
  const game::LevelLayout made = level_maker::Make(o);
  ASSERT_EQ(made.points.size(), 1u + 1 + 3 * 10);

  ASSERT_TRUE(Start()) << error_;
  game::SplineTestProbe::BeforeFirstRoad(Editor(), o.start);
  for (const game::LevelRoad& r : made.roads) {
    game::RoadClass road(static_cast<game::Direction>(r.direction), r.length);
    road.upDownValue = r.rise;
    game::SplineTestProbe::AddRoad(Editor(), road);
  }
  EXPECT_EQ(Points(), made.points);
  std::vector<int32_t> directions;
  for (const game::RoadClass& r : Editor().roads)
    directions.push_back(static_cast<int32_t>(r.direction));
  EXPECT_EQ(directions, (std::vector<int32_t>{0, 2, 0, 2, 0, 2, 3, 2, 3, 2, 0}));
}

// A tile is switched off when an item stands within 0.05 units of it (the smog cloud 2 units
// higher), and only then.
TEST_F(EditorFixture, ContinuingSwitchesOffExactlyTheTilesUnderItems) {
  level_maker::Options o;
  o.roads = 4;
  o.start = {0, 0, 0};  // where 0.049 units apart stays 0.049 in floats
  game::LevelLayout layout = level_maker::Make(o);
  ASSERT_TRUE(Start({}, layout)) << error_;
  std::vector<platform::Vec3> tiles;
  for (const char* lane : {"LaneLeft", "LaneCentre", "LaneRight"})
    for (const platform::SceneObject* t : Tiles(lane))
      tiles.push_back(t->GetNode().Position());
  ASSERT_EQ(tiles.size(), 3u * 4 * 10);

  struct Case {
    size_t tile;
    size_t item;
    Vec3 offset;
    bool off;
  };
  const Case cases[] = {{0, 0, {0, 0, 0}, true},           {7, 1, {0.049f, 0, 0}, true},
                        {15, 2, {0, -0.049f, 0}, true},    {22, 3, {0, 2, 0.049f}, true},
                        {41, 4, {0.03f, 0.03f, 0}, true},  {50, 0, {0.051f, 0, 0}, false},
                        {63, 1, {0, 0, -0.06f}, false},    {77, 2, {0.03f, 0.03f, 0.03f}, false},
                        {90, 3, {0, 0, 0}, false},         {101, 0, {0.3f, 0, 0}, false},
                        {119, 4, {-0.02f, 0, 0.02f}, true}};
  size_t expectOff = 0;
  for (const Case& c : cases) {
    layout.items[c.item].poses.push_back({tiles[c.tile] + c.offset, platform::Quat::Identity()});
    expectOff += c.off ? 1 : 0;
  }
  ASSERT_TRUE(Start({}, layout)) << error_;

  std::vector<bool> on;
  for (const char* lane : {"LaneLeft", "LaneCentre", "LaneRight"})
    for (const platform::ObjectRef& r :
         Find(std::string("Tiles/") + lane)->GetBehaviour<platform::ObjectController>()->Spawned())
      on.push_back(r->ActiveSelf());
  ASSERT_EQ(on.size(), tiles.size());
  for (const Case& c : cases)
    EXPECT_EQ(on[c.tile], !c.off) << "tile " << c.tile;
  size_t off = 0;
  for (bool b : on)
    off += b ? 0 : 1;
  EXPECT_EQ(off, expectOff) << "no tile is off that has no item on it";
}

// The format's largest level: 4,096 roads, each turning but the first (12,287 points), shrunk
// to the reader's 50,000 units, with an item on every road. Each road used to lay the whole
// path, mesh and tiles again, and every tile was checked against every item: minutes. Linear,
// it takes about a quarter of a second here; the limit leaves room for a sanitizer build on a
// busy machine.
class LargestLevel : public EditorFixture {
 protected:
  // Continues the level in `from` and saves it to `to`; the seconds that took.
  double ContinueAndSave(const std::filesystem::path& from, const std::filesystem::path& to) {
    game::LevelLayout layout;
    std::string error;
    EXPECT_TRUE(game::ReadLevelFile(from, layout, error)) << error;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_TRUE(Start({}, layout, to)) << error_;
    const double continued =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    CheckContinued(layout);
    const auto saving = std::chrono::steady_clock::now();
    Editor().Save();
    Frames(7);  // past the save's wait
    EXPECT_EQ(session_.Saves(), 1) << Editor().SaveStatus();
    return continued +
           std::chrono::duration<double>(std::chrono::steady_clock::now() - saving).count();
  }

  void CheckContinued(const game::LevelLayout& layout) {
    EXPECT_TRUE(Editor().ContinueError().empty()) << Editor().ContinueError();
    EXPECT_EQ(Points(), layout.points);
    EXPECT_EQ(Editor().RoadCounter(), 4096);
    EXPECT_EQ(Editor().startPos, layout.points.back());
    // The tiles along the whole road, one switched off under each item.
    size_t tiles = 0, off = 0;
    for (const char* lane : {"LaneLeft", "LaneCentre", "LaneRight"}) {
      const platform::ObjectController& c =
          *Find(std::string("Tiles/") + lane)->GetBehaviour<platform::ObjectController>();
      EXPECT_EQ(c.SpawnCount(), 40960) << lane;
      for (const platform::ObjectRef& r : c.Spawned()) {
        ++tiles;
        off += r->ActiveSelf() ? 0 : 1;
      }
    }
    EXPECT_EQ(tiles, 3u * 40960);
    EXPECT_EQ(off, 4096u) << "one tile under each item";
    for (size_t k = 0; k < level_maker::kItems.size(); ++k)
      EXPECT_EQ(List(static_cast<int>(k)).positions.size(), layout.items[k].poses.size()) << k;
  }
};

TEST_F(LargestLevel, ContinuesQuicklyAndSavesAsItWas) {
  level_maker::Options o;
  o.roads = static_cast<int32_t>(game::LevelLimits::kMaxRoads);
  o.items = o.roads;
  o.scale = 0.2f;
  const game::LevelLayout made = level_maker::Make(o);
  ASSERT_EQ(made.points.size(), 12287u);
  const std::filesystem::path madeFile = content_.Dir() / "made.json";
  const std::filesystem::path first = content_.Dir() / "first.json";
  const std::filesystem::path second = content_.Dir() / "second.json";
  std::string error;
  ASSERT_TRUE(game::WriteLevelFile(madeFile, made, error)) << error;

  // Saved by the editor, it is the same level, with the end platform the save adds; the items'
  // rotations come back normalised as placing stores them.
  ContinueAndSave(madeFile, first);
  game::LevelLayout saved;
  ASSERT_TRUE(game::ReadLevelFile(first, saved, error)) << error;
  ASSERT_TRUE(saved.endPlatform.has_value());
  EXPECT_EQ(saved.endPlatform->position, (made.points.back() + Vec3{0, 0.1f, 0}));
  EXPECT_EQ(saved.points, made.points);
  EXPECT_EQ(game::LevelToJson(saved)["roads"], game::LevelToJson(made)["roads"]);
  ASSERT_EQ(saved.items.size(), made.items.size());
  for (size_t k = 0; k < made.items.size(); ++k) {
    EXPECT_EQ(saved.items[k].prefab, made.items[k].prefab);
    ASSERT_EQ(saved.items[k].poses.size(), made.items[k].poses.size()) << k;
    for (size_t j = 0; j < made.items[k].poses.size(); ++j) {
      EXPECT_EQ(saved.items[k].poses[j].position, made.items[k].poses[j].position) << k << " " << j;
      EXPECT_LT(platform::Angle(saved.items[k].poses[j].rotation, made.items[k].poses[j].rotation),
                1e-2f)
          << k << " " << j;
    }
  }

  // The editor's own file, continued and saved again, is the same file.
  const double seconds = ContinueAndSave(first, second);
  EXPECT_LT(seconds, 20.0) << "continuing and saving the largest level";
  const std::string a = testsupport::ReadFile(first), b = testsupport::ReadFile(second);
  EXPECT_TRUE(a == b) << FirstDifference(a, b);
}

}  // namespace
}  // namespace editor_test
