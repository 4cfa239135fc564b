/*
 * Exercises the level file reader and writer, the save session and the scene loader's level kind
 * on small documents in a temporary folder. Most refusal tests take one sound JSON level, spoil a
 * single thing in it and compare the error's location and reason. The round-trip tests go the
 * other way: a layout in memory is written, read back and compared exactly. The fixture builds the
 * content folder anew for each test, and the template paths in the sample levels must match the
 * files it writes, because the reader looks them up there when it is given a content root.
 */
#include "game/editor/level_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "game/editor/level_scene.h"
#include "platform/core/scene.h"
#include "platform/io/atomic_file.h"
#include "platform/io/json_util.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/type_registry.h"
#include "support/temp_dir.h"

namespace {

using platform::Json;

// A sound level: two roads, an end platform and two item lists.
Json GoodLevel() {
  // The points agree with the roads: 20 units forward lead from the origin to [0, 0, 20], then 12
  // to the left with a rise of -2 lead to [-12, -2, 20]. The cases below edit entries by index, so
  // both roads, all three points, the one pose in the first item list and the empty second list
  // have to stay where they are.
  return Json::parse(R"({
    "format": 1, "kind": "level",
    "roads": [{"direction": "forward", "length": 20, "rise": 0},
              {"direction": "left", "length": 12, "rise": -2}],
    "points": [[0, 0, 0], [0, 0, 20], [-12, -2, 20]],
    "endPlatform": {"template": "templates/End.json", "position": [-14, -2, 20],
                    "rotation": [0, -0.7071068, 0, 0.7071068]},
    "items": [
      {"template": "templates/items/NaturalItem.json",
       "positions": [{"position": [1.5, 0, 6], "rotation": [0, 0, 0, 1]}]},
      {"template": "templates/items/HarmfulItem.json", "positions": []}]})");
}

// A small content folder holding the templates GoodLevel names, and a link that leads out.
class LevelContent : public ::testing::Test {
 protected:
  void SetUp() override {
    // The same text serves inside and outside the content folder, so the linked file differs from
    // the accepted ones only in where it lies.
    const std::string tpl = R"({"format": 1, "object": {"name": "Thing"}})";
    dir_.Write("content/templates/End.json", tpl);
    dir_.Write("content/templates/items/NaturalItem.json", tpl);
    dir_.Write("content/templates/items/HarmfulItem.json", tpl);
    dir_.Write("outside.json", tpl);
    // Comes after the writes: creating a link does not create its folder. The target exists too,
    // so the refusal expected for this path is about leaving content/ and not about a missing
    // file.
    std::filesystem::create_symlink(dir_ / "outside.json", dir_ / "content/templates/Link.json");
    content_ = platform::ContentRoot(dir_ / "content");
  }

  // The file name is only a label that the errors start with; no such file exists. Passing
  // content_ is what turns on the template checks.
  bool Parse(const Json& doc, game::LevelLayout& out, std::string& error) const {
    return game::ParseLevel(doc, "levels/Hostile.json", out, error, &content_);
  }

  testsupport::TempDir dir_{"level-file"};
  platform::ContentRoot content_;
};

// One refusal: edit changes a fresh sound level in place. The location must match in full, while
// the words need only occur somewhere in the message.
struct Bad {
  const char* what;
  std::function<void(Json&)> edit;
  const char* at;     // the JSON location the error gives
  const char* words;  // part of the reason
};

// Depth 3 gives [[[]]], so at any depth above 1 the outermost list holds exactly one value, which
// is why the errors speak of "a list of 1 values". Depth must be at least 1, since empty text is
// not JSON.
Json Nested(int depth) {
  std::string text(depth, '[');
  text += std::string(depth, ']');
  return Json::parse(text);
}

// The list is complete before the caller assigns it, so v may be an element of the very list being
// replaced, as with d["roads"][0]. With n at 0 the result is an empty list, not null.
Json Repeated(const Json& v, size_t n) {
  Json list = Json::array();
  for (size_t i = 0; i < n; ++i)
    list.push_back(v);
  return list;
}

// Without recursion: one case nests far deeper than a dump could go.
int DepthOf(const Json& doc) {
  // Counts the lists and objects on the longest way down; scalars add nothing. The sound level
  // gives 6: root, items, item list, positions, pose, and the position's own list.
  int deepest = 0;
  // Holds pointers into doc, each with the number of containers around it, so doc must not change
  // during the walk.
  std::vector<std::pair<const Json*, int>> open{{&doc, 0}};
  while (!open.empty()) {
    // Copied out, because pop_back destroys the element.
    auto [j, d] = open.back();
    open.pop_back();
    // This check is also what ends the walk: iterating over a JSON number or string yields that
    // same value once, so without it a scalar would be pushed again for ever.
    if (!j->is_structured()) continue;
    deepest = std::max(deepest, d + 1);
    for (const Json& c : *j)
      open.emplace_back(&c, d + 1);
  }
  return deepest;
}

// Each case has one edit, so the location and reason in the error can be traced to that edit
// alone.
TEST_F(LevelContent, RefusesMalformedAndHostileDocumentsNamingFileLocationAndReason) {
  // JSON text has no NaN or infinity, and dump writes null for them. The two forms of these cases
  // therefore test different values, and both must be refused as not being a number.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A valid pose, so that in the case with too many items the count is the only fault.
  const Json pose = {{"position", {0, 0, 0}}, {"rotation", {0, 0, 0, 1}}};
  // A missing key is reported at the object that lacks it, an unknown key or a bad value at its
  // own path. Indices in a path count from 0, so /roads/1 is the second road.
  const std::vector<Bad> cases = {
      {"root a list",
       [](Json& d) {
         d = Json::array({1, 2});
       },
       "/", "expected a level object"},
      {"root a number", [](Json& d) { d = 7; }, "/", "expected a level object"},
      {"unknown root key", [](Json& d) { d["objects"] = Json::array(); }, "/objects",
       "unknown key 'objects'"},
      {"no format", [](Json& d) { d.erase("format"); }, "/", "missing \"format\""},
      {"format 2", [](Json& d) { d["format"] = 2; }, "/format", "unsupported format 2"},
      {"kind scene", [](Json& d) { d["kind"] = "scene"; }, "/kind", "expected \"level\""},
      {"no points", [](Json& d) { d.erase("points"); }, "/", "missing \"points\""},
      {"no roads", [](Json& d) { d.erase("roads"); }, "/", "missing \"roads\""},
      {"no items", [](Json& d) { d.erase("items"); }, "/", "missing \"items\""},
      {"roads an object", [](Json& d) { d["roads"] = Json::object(); }, "/roads",
       "expected a list of roads"},
      {"too many roads",
       [](Json& d) { d["roads"] = Repeated(d["roads"][0], game::LevelLimits::kMaxRoads + 1); },
       "/roads", "at most 4096 roads, found 4097"},
      {"direction by an unknown name", [](Json& d) { d["roads"][1]["direction"] = "up"; },
       "/roads/1/direction", "expected forward, left, right or backward, found \"up\""},
      {"direction by number", [](Json& d) { d["roads"][1]["direction"] = 1; }, "/roads/1/direction",
       "expected forward, left, right or backward"},
      {"road of length 0", [](Json& d) { d["roads"][0]["length"] = 0; }, "/roads/0/length",
       "from 1 to 10000, found 0"},
      {"road length a fraction", [](Json& d) { d["roads"][0]["length"] = 2.5; }, "/roads/0/length",
       "expected an integer"},
      {"road length 1e30", [](Json& d) { d["roads"][0]["length"] = 1e30; }, "/roads/0/length",
       "expected an integer"},
      {"road length beyond 32 bits", [](Json& d) { d["roads"][0]["length"] = 1ull << 40; },
       "/roads/0/length", "from 1 to 10000"},
      {"rise too deep", [](Json& d) { d["roads"][0]["rise"] = -20000; }, "/roads/0/rise",
       "from -10000 to 10000"},
      {"road without rise", [](Json& d) { d["roads"][0].erase("rise"); }, "/roads/0",
       "missing \"rise\""},
      {"unknown road key", [](Json& d) { d["roads"][1]["width"] = 6; }, "/roads/1/width",
       "unknown key 'width'"},
      {"one point",
       [](Json& d) {
         // The explicit array holds one point, [[0, 0, 0]]. The upper bound in the message follows
         // from the road limit: a road adds at most three points, and 3 * 4096 plus the starting
         // point is 12289.
         d["points"] = Json::array({{0, 0, 0}});
       },
       "/points", "from 2 to 12289 points, found 1"},
      {"too many points",
       [](Json& d) {
         // These points all coincide, so the level has no length either. Expecting the count in
         // the message holds the reader to checking the count first.
         d["points"] = Repeated({0, 0, 0}, game::LevelLimits::kMaxPoints + 1);
       },
       "/points", "found 12290"},
      {"a point of two numbers",
       [](Json& d) {
         // A short value is quoted as it stands; the deeply nested cases below show that a large
         // one is only described.
         d["points"][1] = {0, 0};
       },
       "/points/1", "expected a point [x, y, z], found [0,0]"},
      {"a point of text", [](Json& d) { d["points"][2][1] = "up"; }, "/points/2/1",
       "expected a number, found \"up\""},
      {"a NaN coordinate", [nan](Json& d) { d["points"][1][0] = nan; }, "/points/1/0",
       "expected a number"},
      {"an infinite coordinate", [inf](Json& d) { d["points"][1][2] = -inf; }, "/points/1/2",
       "expected a number"},
      {"a far coordinate", [](Json& d) { d["points"][1][0] = 1e30; }, "/points/1/0",
       "from -100000 to 100000, found 1e+30"},
      {"a road too long",
       [](Json& d) {
         // Each coordinate is within 100000 and 600 points are within the count, so only the total
         // length is wrong: 599 legs of 180000 units each.
         Json zigzag = Json::array();
         for (int i = 0; i < 600; ++i)
           zigzag.push_back({i % 2 ? 90000 : -90000, 0, 0});
         d["points"] = zigzag;
       },
       "/points", "more than a level's 50000"},
      {"all points the same",
       [](Json& d) {
         // Four points pass the count and their coordinates are in range, yet every leg between
         // them is 0 long.
         d["points"] = Repeated({3, 0, 3}, 4);
       },
       "/points", "no length"},
      {"deep nesting as a point", [](Json& d) { d["points"][0] = Nested(100000); }, "/points/0",
       "expected a point [x, y, z], found a list of 1 values"},
      {"deep nesting as the format", [](Json& d) { d["format"] = Nested(100000); }, "/format",
       "unsupported format a list of 1 values"},
      {"a zero rotation",
       [](Json& d) {
         // A rotation is normalised by dividing by its length, which a length of 0 does not allow.
         d["items"][0]["positions"][0]["rotation"] = {0, 0, 0, 0};
       },
       "/items/0/positions/0/rotation", "zero length"},
      {"a tiny rotation",
       [](Json& d) {
         // Not exactly zero, but still refused: the reader's test is for a length too small to
         // use, not for equality with 0.
         d["items"][0]["positions"][0]["rotation"] = {0, 1e-9, 0, 0};
       },
       "/items/0/positions/0/rotation", "zero length"},
      {"a huge rotation",
       [](Json& d) {
         // The range is checked for each component, so the error points at index 3, the w, and not
         // at the whole rotation.
         d["endPlatform"]["rotation"] = {0, 0, 0, 1e30};
       },
       "/endPlatform/rotation/3", "from -100000 to 100000"},
      {"a rotation of three",
       [](Json& d) {
         d["endPlatform"]["rotation"] = {0, 0, 1};
       },
       "/endPlatform/rotation", "expected a rotation quaternion [x, y, z, w]"},
      {"a pose without rotation", [](Json& d) { d["items"][0]["positions"][0].erase("rotation"); },
       "/items/0/positions/0", "missing \"rotation\""},
      {"a pose with a scale",
       [](Json& d) {
         // A pose has a position and a rotation only; a scale is refused instead of being silently
         // dropped.
         d["items"][0]["positions"][0]["scale"] = {1, 1, 1};
       },
       "/items/0/positions/0/scale", "unknown key 'scale'"},
      {"a pose a list",
       [](Json& d) {
         d["items"][0]["positions"][0] = {0, 0, 0};
       },
       "/items/0/positions/0", "expected a pose"},
      {"items an object", [](Json& d) { d["items"] = Json::object(); }, "/items",
       "expected a list of item lists"},
      {"too many item lists",
       [](Json& d) { d["items"] = Repeated(d["items"][1], game::LevelLimits::kMaxItemLists + 1); },
       "/items", "at most 64 item lists, found 65"},
      {"too many items over all lists",
       [pose](Json& d) {
         // The limit is for all lists together: 10001 poses here and 10000 in the next list make
         // 20001. Neither list is over by itself, so the error belongs to the second, where the
         // running total passes 20000.
         d["items"][0]["positions"] = Repeated(pose, game::LevelLimits::kMaxItems / 2 + 1);
         d["items"][1]["positions"] = Repeated(pose, game::LevelLimits::kMaxItems / 2);
       },
       "/items/1/positions", "at most 20000 items"},
      {"an item list without template", [](Json& d) { d["items"][1].erase("template"); },
       "/items/1", "missing \"template\""},
      {"an unknown item list key", [](Json& d) { d["items"][1]["tag"] = "Natural"; },
       "/items/1/tag", "unknown key 'tag'"},
      {"a template that is a number", [](Json& d) { d["items"][0]["template"] = 5; },
       "/items/0/template", "expected a template path, found 5"},
      {"an empty template", [](Json& d) { d["items"][0]["template"] = ""; }, "/items/0/template",
       "empty template path"},
      {"a template up and out", [](Json& d) { d["items"][0]["template"] = "../../etc/passwd"; },
       "/items/0/template", "leaves content/"},
      {"an absolute template", [](Json& d) { d["items"][1]["template"] = "/etc/passwd"; },
       "/items/1/template", "must be relative to content/"},
      {"a template linked out",
       [](Json& d) { d["endPlatform"]["template"] = "templates/Link.json"; },
       "/endPlatform/template", "leaves content/"},
      {"a missing template",
       [](Json& d) { d["items"][1]["template"] = "templates/items/Gone.json"; },
       "/items/1/template", "no file content/templates/items/Gone.json"},
      {"an end platform without template", [](Json& d) { d["endPlatform"].erase("template"); },
       "/endPlatform", "missing \"template\""},
      {"an end platform of text", [](Json& d) { d["endPlatform"] = "End"; }, "/endPlatform",
       "expected a pose"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so that one edit cannot reach the next case.
    Json doc = GoodLevel();
    c.edit(doc);
    // Built in memory, and as a file gives it: the parser types literals its own way (a 0 read
    // from text is unsigned, one assigned in code is signed), and both must be refused alike.
    Json parsed;
    std::string parseError;
    // The order matters: the depth is measured first, so dump never runs on a document nested too
    // deeply for it. With the nested point DepthOf gives 100002: the lists themselves, the root
    // and the list of points.
    const bool textForm = DepthOf(doc) <= platform::kMaxJsonDepth &&
                          platform::ParseJson(doc.dump(), parsed, parseError);
    // A null pointer stands for a text form that could not be made; such a case is tested in
    // memory only.
    for (const Json* form : {&doc, textForm ? &parsed : nullptr}) {
      if (!form) continue;
      game::LevelLayout out;
      // A marker: the sound level has three points, so finding a single one afterwards shows that
      // the reader did not hand over what it had read before the fault.
      out.points = {{9, 9, 9}};
      std::string error;
      ASSERT_FALSE(Parse(*form, out, error));
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // The ": " after the location makes it exact: "/points" does not pass for "/points/1".
      EXPECT_EQ(error.rfind(std::string("levels/Hostile.json: at ") + c.at + ": ", 0), 0u) << error;
      EXPECT_NE(error.find(c.words), std::string::npos) << error;
      EXPECT_LT(error.size(), 300u) << "a hostile value stays out of its message";
      ASSERT_EQ(out.points.size(), 1u) << "a refused file leaves the layout as it was";
    }
  }
}

TEST_F(LevelContent, ReadsTheLevelAndNormalisesItsRotations) {
  Json doc = GoodLevel();
  // Length 2, so normalising gives (0, 0, 0, 1). Halving is exact in floating point, which lets
  // the check below compare with the identity without a tolerance.
  doc["items"][0]["positions"][0]["rotation"] = {0, 0, 0, 2};
  // The end platform is optional, unlike the points, roads and items: without it the layout has no
  // pose and an empty template path.
  doc.erase("endPlatform");
  doc["roads"] = Json::array();  // a level made by other means than the editor's roads
  game::LevelLayout out;
  std::string error;
  ASSERT_TRUE(Parse(doc, out, error)) << error;
  // An empty list of roads is accepted, though leaving out the key is not. The points are read on
  // their own and do not depend on it.
  EXPECT_TRUE(out.roads.empty());
  EXPECT_FALSE(out.endPlatform);
  EXPECT_EQ(out.endPlatformPrefab, "");
  ASSERT_EQ(out.points.size(), 3u);
  EXPECT_EQ(out.points[2], (platform::Vec3{-12, -2, 20}));
  ASSERT_EQ(out.items.size(), 2u);
  EXPECT_EQ(out.items[1].prefab, "templates/items/HarmfulItem.json");
  EXPECT_TRUE(out.items[1].poses.empty());
  ASSERT_EQ(out.items[0].poses.size(), 1u);
  EXPECT_EQ(out.items[0].poses[0].rotation, platform::Quat::Identity());

  // Without a content root the paths are taken as written.
  doc["items"][0]["template"] = "templates/Anywhere.json";
  // This template exists nowhere in the fixture. The call reuses out, so the first item list must
  // be replaced, not added to, for the next check to hold.
  ASSERT_TRUE(game::ParseLevel(doc, "mem", out, error)) << error;
  EXPECT_EQ(out.items[0].prefab, "templates/Anywhere.json");
}

game::LevelLayout Layout() {
  game::LevelLayout l;
  // All four directions, with rises above, below and at 0. A direction is a number here but a name
  // in the file, where the reader refuses numbers, so a round trip tests the mapping both ways.
  l.roads = {{0, 20, 0}, {1, 16, 3}, {2, 8, -1}, {3, 4, 0}};
  // Values such as 0.1f have no exact binary form and show any loss in printing. The points need
  // not follow from the roads: the third road heads right, yet the fourth point lies ahead of the
  // third, and the level is read all the same.
  l.points = {{0, 0, 0}, {0, 0, 20}, {-16, 3, 20}, {-16, 2, 28.125f}, {0.1f, -0.3f, 1e-3f}};
  l.endPlatform = game::LevelPose{{-16, 2, 30}, platform::Quat::Euler(0, -90, 0)};
  l.endPlatformPrefab = "templates/End.json";
  l.items.push_back({"templates/items/NaturalItem.json",
                     {{{1.5f, 0, 6}, platform::Quat::Euler(0, 33.3f, 0)},
                      {{-0.7f, 0.25f, 13}, platform::Quat::Euler(10, 200, -5)}}});
  l.items.push_back(
      {"templates/items/HarmfulItem.json", {{{0, 0, 18}, platform::Quat::Identity()}}});
  return l;
}

// Compares without tolerance, since a round trip must give back the same floats. A failed ASSERT
// leaves only this helper and the calling test runs on; the size checks come before the loops so
// that no index runs past the end of b.
void ExpectSame(const game::LevelLayout& a, const game::LevelLayout& b) {
  ASSERT_EQ(a.roads.size(), b.roads.size());
  for (size_t i = 0; i < a.roads.size(); ++i) {
    EXPECT_EQ(a.roads[i].direction, b.roads[i].direction) << i;
    EXPECT_EQ(a.roads[i].length, b.roads[i].length) << i;
    EXPECT_EQ(a.roads[i].rise, b.roads[i].rise) << i;
  }
  EXPECT_EQ(a.points, b.points);
  // Has to come before the branch below, which looks only at a and then reads the platform of
  // both.
  ASSERT_EQ(a.endPlatform.has_value(), b.endPlatform.has_value());
  if (a.endPlatform) {
    EXPECT_EQ(a.endPlatform->position, b.endPlatform->position);
    EXPECT_EQ(a.endPlatform->rotation, b.endPlatform->rotation);
  }
  EXPECT_EQ(a.endPlatformPrefab, b.endPlatformPrefab);
  ASSERT_EQ(a.items.size(), b.items.size());
  for (size_t i = 0; i < a.items.size(); ++i) {
    EXPECT_EQ(a.items[i].prefab, b.items[i].prefab);
    ASSERT_EQ(a.items[i].poses.size(), b.items[i].poses.size());
    for (size_t k = 0; k < a.items[i].poses.size(); ++k) {
      EXPECT_EQ(a.items[i].poses[k].position, b.items[i].poses[k].position);
      EXPECT_EQ(a.items[i].poses[k].rotation, b.items[i].poses[k].rotation);
    }
  }
}

TEST_F(LevelContent, WrittenLevelsReadBackAsTheSameLayoutAndTheSameBytes) {
  const game::LevelLayout layout = Layout();
  game::LevelLayout back;
  std::string error;
  // Goes through text, not just the JSON value in memory, so the printing and reading of numbers
  // is tested as well.
  ASSERT_TRUE(Parse(Json::parse(game::LevelToJson(layout).dump()), back, error)) << error;
  ExpectSame(layout, back);
  // Reading normalises rotations again; equal bytes show that repeated saving does not make a
  // level drift.
  EXPECT_EQ(game::LevelToJson(back).dump(), game::LevelToJson(layout).dump());

  // The fixture makes no levels folder here, so the write has to create it.
  const auto file = dir_ / "levels/Mine.json";
  ASSERT_TRUE(game::WriteLevelFile(file, layout, error)) << error;
  game::LevelLayout read;
  ASSERT_TRUE(game::ReadLevelFile(file, read, error, &content_)) << error;
  ExpectSame(layout, read);
}

TEST_F(LevelContent, ReadingAFileNamesItWhenItIsMissingBrokenOrTooLarge) {
  game::LevelLayout out;
  std::string error;
  EXPECT_FALSE(game::ReadLevelFile(dir_ / "none.json", out, error));
  EXPECT_NE(error.find((dir_ / "none.json").string()), std::string::npos) << error;

  // Cut off inside the list of points, so the fault is in the JSON itself and the error gives no
  // location within a level.
  dir_.Write("broken.json", R"({"format": 1, "kind": "level", "points": [)");
  EXPECT_FALSE(game::ReadLevelFile(dir_ / "broken.json", out, error));
  EXPECT_EQ(error.rfind((dir_ / "broken.json").string() + ": not valid JSON", 0), 0u) << error;

  // Sparse: the size alone refuses it, before a byte is read.
  dir_.Write("huge.json", "{}");
  std::filesystem::resize_file(dir_ / "huge.json", game::LevelLimits::kMaxFileBytes + 1);
  EXPECT_FALSE(game::ReadLevelFile(dir_ / "huge.json", out, error));
  EXPECT_NE(error.find("huge.json: it is 16777217 bytes, over the limit of 16777216 bytes"),
            std::string::npos)
      << error;

  // Sound JSON this time, and the empty roads and items are allowed, so the points are at fault.
  // The path takes the place of the label that ParseLevel is given elsewhere.
  dir_.Write("bad.json",
             R"({"format": 1, "kind": "level", "roads": [], "points": [], "items": []})");
  EXPECT_FALSE(game::ReadLevelFile(dir_ / "bad.json", out, error));
  EXPECT_EQ(error.rfind((dir_ / "bad.json").string() + ": at /points: ", 0), 0u) << error;
}

TEST_F(LevelContent, AFailedWriteAtAnyStepLeavesThePreviousFileAndNamesTheFile) {
  const auto file = dir_ / "levels/Mine.json";
  std::string error;
  ASSERT_TRUE(game::WriteLevelFile(file, Layout(), error)) << error;
  const std::string before = testsupport::ReadFile(file);
  // Must differ from the first layout: if both gave the same bytes, a file wrongly overwritten
  // would look untouched.
  game::LevelLayout other = Layout();
  other.items.clear();
  for (const char* step : {"open", "write", "fsync", "rename"}) {
    SCOPED_TRACE(step);
    // The hook is asked by step name and makes that step fail by returning true. It stays set
    // until replaced.
    platform::SetWriteFaultForTesting([step](std::string_view s) { return s == step; });
    // Emptied so that the message checked below comes from this step and not from the one before.
    error.clear();
    EXPECT_FALSE(game::WriteLevelFile(file, other, error));
    // Removed straight after the write, because it would also fail the later ones, including the
    // good write after the loop.
    platform::SetWriteFaultForTesting(nullptr);
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_EQ(testsupport::ReadFile(file), before);
    // The order in which a folder is listed is not defined, but it cannot matter here as exactly
    // one name is expected.
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(file.parent_path()))
      left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Mine.json"}) << "no temporary file left behind";
  }
  // The same layout now goes through, so the failures above came from the faults and not from the
  // layout.
  ASSERT_TRUE(game::WriteLevelFile(file, other, error)) << error;
  game::LevelLayout read;
  ASSERT_TRUE(game::ReadLevelFile(file, read, error, &content_)) << error;
  EXPECT_TRUE(read.items.empty());
}

// The refusal and the later save use one session: a success must clear the last error, and the
// failed attempt must not count among the saves.
TEST_F(LevelContent, ASessionWithoutAFileRefusesToSave) {
  game::LevelSession session;
  std::string error;
  EXPECT_FALSE(session.Save(Layout(), error));
  EXPECT_NE(error.find("no file to save the level to"), std::string::npos) << error;
  EXPECT_EQ(session.LastError(), error);
  EXPECT_FALSE(session.HasSaved());

  // Giving the session a path is all it needs; no new session has to be made after the refusal.
  session.saveTo = dir_ / "levels/Saved.json";
  ASSERT_TRUE(session.Save(Layout(), error)) << error;
  EXPECT_EQ(session.Saves(), 1);
  EXPECT_EQ(session.LastSaved(), session.saveTo);
  EXPECT_EQ(session.LastError(), "");
  game::LevelLayout read;
  ASSERT_TRUE(game::ReadLevelFile(session.saveTo, read, error, &content_)) << error;
  ExpectSame(Layout(), read);
}

// The scene loader plays a level file through the game's level kind: read strictly, then put
// into the level shell (level_scene_test plays whole ones).
class LevelScene : public LevelContent {
 protected:
  // Writes the level into the content folder and loads it with a new loader and template library,
  // so nothing they hold carries over between calls. Without playsLevels the loader is not told of
  // the level kind.
  bool Load(const Json& level, bool playsLevels, std::string& error) {
    dir_.Write("content/levels/Mine.json", level.dump());
    platform::SceneLoader loader(content_, types_);
    if (playsLevels) loader.AddDocumentKind(game::LevelDocumentKind());
    platform::TemplateLibrary library;
    // The scene is shared by all calls in a test, so what an earlier load left in it must go
    // first.
    scene_.Unload();
    return loader.LoadScene(content_.Root() / "levels/Mine.json", scene_, library, error);
  }

  // The assembled scenes name no behaviour.
  platform::TypeRegistry types_;
  platform::Scene scene_{"Mine"};
};

// Three loads, each getting one stage further: the kind is not known, the level is read and
// refused, the level is sound but the shell is missing.
TEST_F(LevelScene, ALevelFileIsReadByTheGamesLevelKindAndItsErrorsNameTheFile) {
  std::string error;
  EXPECT_FALSE(Load(GoodLevel(), false, error));
  EXPECT_NE(error.find("levels/Mine.json: a level file, but this program has no way to play one"),
            std::string::npos)
      << error;

  Json bad = GoodLevel();
  // The second coordinate of the second point, hence /points/1/1 in the error.
  bad["points"][1] = {0, "x", 0};
  EXPECT_FALSE(Load(bad, true, error));
  EXPECT_NE(error.find("levels/Mine.json: at /points/1/1: expected a number"), std::string::npos)
      << error;

  // This content has no shell: the level is read, and putting it into the shell is what fails.
  EXPECT_FALSE(Load(GoodLevel(), true, error));
  EXPECT_NE(error.find("levels/Mine.json: the level shell content/scenes/LevelShell.json: "),
            std::string::npos)
      << error;
  // A load that fails at the last stage must not leave a half-built level in the scene.
  EXPECT_EQ(scene_.ObjectCount(), 0u);
}

}  // namespace
