// Paths and their dependants read from scene files, and the values a file may not give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "path_fixture.h"
#include "platform/core/node.h"
#include "platform/io/json_util.h"
#include "platform/path/path_follower.h"
#include "platform/scene/scene_file.h"

namespace path_test {
namespace {

using platform::Vec3;

// Turns JSON text into objects in the fixture's scene. The behaviour types come from the registry
// PathScene fills in its constructor, and warnings and frame stepping are inherited from there
// too. Loading and starting stay separate: a test that wants its behaviours to run releases the
// moments itself after Load.
class PathFiles : public PathScene {
 protected:
  // The argument is the text of a whole JSON array, brackets included, because it is pasted in as
  // the value of "objects". False can come from the parser or from the loader, so a test that
  // expects a refusal must also look at the error text to know which one spoke.
  bool Load(const std::string& objects, std::string& error) {
    platform::Json doc;
    if (!platform::ParseJson(R"({"format": 1, "objects": )" + objects + "}", doc, error))
      return false;
    // No object in these tests names a template file, so the content root is just the current
    // directory. The name "level.json" is only a label for the document, but it matters: the
    // refusal tests look for it at the head of the location in the error.
    platform::SceneLoader loader{platform::ContentRoot("."), types};
    return loader.LoadSceneJson(doc, "level.json", driver.scene, library, error);
  }
  platform::TemplateLibrary library;
};

// Runner stands before Road in the file on purpose: its path is given by name, so the reference
// has to resolve to an object that comes later.
TEST_F(PathFiles, AFollowerRunsAlongAPathFromAFile) {
  std::string error;
  ASSERT_TRUE(Load(R"([
    {"name": "Runner", "behaviours": [{"type": "PathFollower", "fields": {
      "path": "Road", "followSpeed": 5, "startDistance": 2, "offset": [0, 0.5, 0]}}]},
    {"name": "Road", "behaviours": [{"type": "Path", "fields": {"interpolation": "Linear",
      "points": [{"position": [0, 0, 0]},
                 {"type": "Broken", "position": [0, 0, 20], "size": 2, "color": "#ff0000"},
                 {"position": [20, 0, 20], "normal": [0, 1, 0]}]}}]}])",
                   error))
      << error;
  // The moments wait until the whole scene is loaded, and must be released before the frames below
  // are stepped.
  driver.scene.ReleaseMoments();
  auto* road = driver.scene.FindObject("Road")->GetBehaviour<platform::Path>();
  auto* f = driver.scene.FindObject("Runner")->GetBehaviour<platform::PathFollower>();
  ASSERT_NE(road, nullptr);
  ASSERT_EQ(road->PointCount(), 3);
  EXPECT_EQ(road->GetPoint(1).type, platform::PathPointType::kBroken);
  // The file's colour has no alpha digits, so alpha comes out as 1.
  EXPECT_EQ(road->GetPoint(1).color, (platform::ColorRGBA{1, 0, 0, 1}));
  EXPECT_FLOAT_EQ(road->GetPoint(1).size, 2);
  EXPECT_EQ(road->GetPoint(0).normal, Vec3::Up());  // the default
  // Two straight legs of 20 units each, as the interpolation is linear.
  EXPECT_NEAR(road->Length(), 40, 1e-3);
  ASSERT_EQ(f->GetPath(), road);

  driver.Steps(60 * 4);  // 4 s at 5 u/s from 2: 22 units, two along the +x leg
  EXPECT_NEAR(f->Distance(), 22, 1e-3);
  // 20 of the 22 units use up the first leg, to z = 20, and the other 2 run along x. The offset
  // adds the 0.5 in height.
  EXPECT_TRUE(Near(f->GetNode().Position(), {2, 0.5f, 20}, 1e-3f));
  EXPECT_TRUE(Near(f->GetNode().Forward(), {1, 0, 0}, 1e-4f));
}

// One refused value. The name becomes part of the test's name, so it must be unique and hold only
// letters and digits.
struct BadValue {
  const char* name;
  const char* behaviour;  // the behaviour entry on object 1; object 0 is a path "Road"
  // Path through the document to the offending value, down to the field, with array indices
  // counted from 0. It must be complete, since the test looks for it followed directly by a colon.
  const char* location;
  // Any fragment of the message is enough, such as "half-ranges".
  const char* reason;
};

// Each value runs as a test of its own with a fresh fixture, so the scene is empty before every
// load.
class BadPathValues : public PathFiles, public ::testing::WithParamInterface<BadValue> {};

TEST_P(BadPathValues, AreRefusedWhereTheyStand) {
  const BadValue& c = GetParam();
  std::string error;
  // Road is valid and comes first, so a case may refer to it and fail only for the value under
  // test. The case's entry is the sole behaviour of Thing, which is why every location starts with
  // /objects/1/behaviours/0.
  const std::string objects =
      R"([{"name": "Road", "behaviours": [{"type": "Path", "fields": {"points": [{"position": [0, 0, 0]}, {"position": [0, 0, 20]}]}}]},
          {"name": "Thing", "behaviours": [)" +
      std::string(c.behaviour) + "]}]";
  ASSERT_FALSE(Load(objects, error));
  // Also tells a refused value from a case whose own JSON is malformed, since the parser is never
  // given the name level.json.
  EXPECT_NE(error.find(std::string("level.json: at ") + c.location + ": "), std::string::npos)
      << error;
  EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  // A refusal leaves nothing behind, not even Road, which was valid and stood before the bad
  // object.
  EXPECT_EQ(driver.scene.ObjectCount(), 0u);
}

// Most cases hold a single bad value. FromBeyondTo is a clash between two fields, 0.8 against 0.2,
// and is reported at from. PathWithoutPath names Thing itself, which exists but carries only a
// follower. In NegativeSize the empty first point shifts the bad one to index 1.
INSTANTIATE_TEST_SUITE_P(
    Fields, BadPathValues,
    ::testing::Values(
        BadValue{"NegativeWidth",
                 R"({"type": "RoadMeshGenerator", "fields": {"path": "Road", "width": -1}})",
                 "/objects/1/behaviours/0/fields/width", "width must be 0 or more"},
        BadValue{"ZeroSpacing", R"({"type": "RoadMeshGenerator", "fields": {"sampleSpacing": 0}})",
                 "/objects/1/behaviours/0/fields/sampleSpacing", "sampleSpacing must be above 0"},
        BadValue{"NegativeThickness",
                 R"({"type": "RoadMeshGenerator", "fields": {"thickness": -0.5}})",
                 "/objects/1/behaviours/0/fields/thickness", "thickness must be 0 or more"},
        BadValue{"FromBeyondTo",
                 R"({"type": "ObjectController", "fields": {"from": 0.8, "to": 0.2}})",
                 "/objects/1/behaviours/0/fields/from", "must not be beyond to"},
        BadValue{"ToOutOfRange", R"({"type": "ObjectController", "fields": {"to": 1.5}})",
                 "/objects/1/behaviours/0/fields/to", "expected a value from 0 to 1"},
        BadValue{"NegativeSpawnCount",
                 R"({"type": "ObjectController", "fields": {"spawnCount": -3}})",
                 "/objects/1/behaviours/0/fields/spawnCount", "spawnCount must be 0 or more"},
        BadValue{"NegativeRandomOffset",
                 R"({"type": "ObjectController", "fields": {"randomOffset": [0, -1, 0]}})",
                 "/objects/1/behaviours/0/fields/randomOffset", "half-ranges"},
        BadValue{"UnknownIteration",
                 R"({"type": "ObjectController", "fields": {"iteration": "Shuffled"}})",
                 "/objects/1/behaviours/0/fields/iteration", "expected one of Ordered, Random"},
        BadValue{"PercentOutOfRange",
                 R"({"type": "PathPositioner", "fields": {"path": "Road", "percent": 1.5}})",
                 "/objects/1/behaviours/0/fields/percent", "expected a value from 0 to 1"},
        BadValue{"NegativeDistanceFromEnd",
                 R"({"type": "PathPositioner", "fields": {"distanceFromEnd": -5}})",
                 "/objects/1/behaviours/0/fields/distanceFromEnd", "expected a value from 0"},
        BadValue{"NegativeCopiesPer100",
                 R"({"type": "ObjectController", "fields": {"copiesPer100Units": -1}})",
                 "/objects/1/behaviours/0/fields/copiesPer100Units", "expected a value from 0"},
        BadValue{"NegativeMargin", R"({"type": "PathBounds", "fields": {"margin": [0, -1, 0]}})",
                 "/objects/1/behaviours/0/fields/margin", "margin must be 0 or more"},
        BadValue{"UnknownWrapMode", R"({"type": "PathFollower", "fields": {"wrapMode": "Bounce"}})",
                 "/objects/1/behaviours/0/fields/wrapMode",
                 "expected one of Clamp, Loop, PingPong"},
        BadValue{"NegativeStart", R"({"type": "PathFollower", "fields": {"startDistance": -4}})",
                 "/objects/1/behaviours/0/fields/startDistance", "startDistance must be 0 or more"},
        BadValue{"PathWithoutPath", R"({"type": "PathFollower", "fields": {"path": "Thing"}})",
                 "/objects/1/behaviours/0/fields/path", "object 'Thing' has no Path"},
        BadValue{"DistanceIsState", R"({"type": "PathFollower", "fields": {"distance": 3}})",
                 "/objects/1/behaviours/0/fields/distance", "is not set in a scene"},
        BadValue{"UnknownPointType",
                 R"({"type": "Path", "fields": {"points": [{"type": "Smooth"}]}})",
                 "/objects/1/behaviours/0/fields/points/0/type",
                 "expected one of SmoothMirrored, Broken, SmoothFree"},
        BadValue{"UnknownPointField",
                 R"({"type": "Path", "fields": {"points": [{"position": [0, 0, 0], "width": 3}]}})",
                 "/objects/1/behaviours/0/fields/points/0/width", "unknown field 'width'"},
        BadValue{"NegativeSize", R"({"type": "Path", "fields": {"points": [{}, {"size": -1}]}})",
                 "/objects/1/behaviours/0/fields/points/1/size", "size must be 0 or more"},
        BadValue{"UnknownInterpolation",
                 R"({"type": "Path", "fields": {"interpolation": "Cubic"}})",
                 "/objects/1/behaviours/0/fields/interpolation",
                 "expected one of CatmullRom, Bezier, BSpline, Linear"},
        BadValue{"ShortPosition",
                 R"({"type": "Path", "fields": {"points": [{"position": [0, 1]}]}})",
                 "/objects/1/behaviours/0/fields/points/0/position", "[x, y, z]"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace path_test
