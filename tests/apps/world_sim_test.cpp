/*
 * Plays Level 1 without a window through the runner's `sim` command and checks the world from two
 * outputs: a trace of timed events and a dump of the objects at the end. The fixture edits the
 * scene and writes an input script before each test, then Sim runs the game and loads both outputs
 * for the lookup helpers to search. Final values are checked in the dump, while moments and their
 * order come from the trace. Nothing can be looked up until Sim has run, and a second Sim replaces
 * what the first one loaded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "apps/runner/runner_app.h"
#include "platform/io/json_util.h"
#include "support/level_content.h"

namespace {

using platform::Json;

// Level 1 played on its left lane (which no obstacle blocks) from a start score of 35: its four
// "Harmful" items take the score to 0, and the "Natural" items later on the same lane bring it
// back.
class WorldSim : public ::testing::Test {
 protected:
  void SetUp() override {
    Json scene = content_.ReadScene("scenes/Level1.json");
    // Fields gives access into `scene` itself, so the new balance reaches the game only through
    // the WriteScene that follows.
    testsupport::LevelContent::Fields(scene, "PlayerRoot/Player", "PlayerMove")["balance"] = 35;
    content_.WriteScene("scenes/Level1.json", scene);
    // The drag goes from the middle of the 540-wide screen, x 270, to x 165: 105 pixels left
    // within 0.1 s, which is the move to the left lane.
    testsupport::WriteFile(content_.Dir() / "input.json", R"({"screen": [540, 960], "events": [
        {"t": 0.5, "pointer": "down", "x": 270, "y": 800},
        {"t": 0.6, "pointer": "move", "x": 165, "y": 800}]})");
  }
  std::string File(const std::string& name) const { return (content_.Dir() / name).string(); }
  // Each call plays from the start again, so a longer run repeats the shorter one's opening. `tag`
  // names the trace and the dump, which keeps two runs in one test from sharing files.
  void Sim(double seconds, const std::string& tag) {
    std::ostringstream out, err;
    ASSERT_EQ(
        runner::RunnerMain({"sim", "--content", content_.Root().string(), "--scene", "Level1",
                            "--input", File("input.json"), "--settings", File("settings.json"),
                            "--trace", File(tag + ".jsonl"), "--dump-state", File(tag + ".json"),
                            "--seconds", std::to_string(seconds)},
                           out, err),
        0)
        << err.str();
    dump_ = testsupport::LevelContent::ReadJsonFile(File(tag + ".json"));
    trace_.clear();
    std::istringstream in(testsupport::ReadFile(File(tag + ".jsonl")));
    for (std::string line; std::getline(in, line);)
      trace_.push_back(Json::parse(line));
  }
  const Json* Object(const std::string& path) const {
    for (const Json& o : dump_["objects"])
      if (o["path"] == path) return &o;
    return nullptr;
  }
  // The first object, in dump order, whose path begins with `prefix`, or null. End the prefix with
  // a slash to get something below a row and not the row itself.
  const Json* FirstUnder(const std::string& prefix) const {
    for (const Json& o : dump_["objects"])
      if (o["path"].get<std::string>().rfind(prefix, 0) == 0) return &o;
    return nullptr;
  }
  // Returns a reference, so a missing behaviour cannot be reported as null; it throws, which gtest
  // records as a failure naming the type and the object.
  static const Json& Fields(const Json& object, const std::string& type) {
    for (const Json& b : object["behaviours"])
      if (b["type"] == type) return b["fields"];
    throw std::runtime_error("no " + type + " on " + object["path"].get<std::string>());
  }
  // Time of the first world change at exactly this balance. The -1 for no such event fails the
  // callers' greater-than checks.
  double NatureTime(int balance) const {
    for (const Json& e : trace_)
      if (e["event"] == "nature" && e["balance"] == balance) return e["time"];
    return -1;
  }

  testsupport::LevelContent content_{"world-sim"};
  // References and pointers from Object, FirstUnder and Fields point into this, so those taken
  // before another Sim must not be used after it.
  Json dump_;
  std::vector<Json> trace_;
};

TEST_F(WorldSim, AtZeroTheWorldIsPollutedAndItRainsOnTheCharacterThenTheRainGoes) {
  Sim(14, "zero");
  for (const Json& e : trace_)
    if (e["event"] == "warning") ADD_FAILURE() << e.dump();
  ASSERT_GT(NatureTime(0), 0) << "the run reaches 0";
  const Json& nature = Fields(*Object("NatureController"), "NatureController");
  EXPECT_EQ(nature["startVal"], 0.0);
  // Every world colour at its polluted field.
  const Json& sky = nature["skyBox"]["colors"];
  // The expected colours are read from the same dump as the actual ones, so retuning a colour in
  // the scene needs no change here.
  EXPECT_EQ(sky["_SkyColor"], nature["badSkyColor"]);
  EXPECT_EQ(sky["_EquatorColor"], nature["badEquatorColor"]);
  EXPECT_EQ(sky["_GroundColor"], nature["badGroundColor"]);
  EXPECT_EQ(sky["_CloudsLightColor"], nature["badCloudsLightColor"]);
  EXPECT_EQ(sky["_CloudsShadowColor"], nature["badCloudsShadowColor"]);
  const Json& road = Fields(*Object("Road"), "MeshRenderer")["ownMaterials"][0];
  EXPECT_EQ(road["colors"]["_Color"], nature["badRoadColor"]);
  EXPECT_EQ(road["colors"]["_SColor"], nature["badRoadShadowColor"]);
  // Compared with a tolerance because 0.7 has no exact binary form; held as a float it is about
  // 0.69999999.
  EXPECT_NEAR(road["floats"]["_Blend"].get<double>(), 0.7, 1e-6);
  const Json& ground = Fields(*Object("World/Ground"), "MeshRenderer")["ownMaterials"][0];
  EXPECT_EQ(ground["colors"]["_HColor"], nature["planeBadHighColor"]);
  EXPECT_EQ(Fields(*Object("World"), "SceneRenderSettings")["live"]["fogColor"],
            nature["fogBadColor"]);
  EXPECT_EQ(nature["mountainMat"]["colors"]["_Color"], nature["mountBadColor"]);
  EXPECT_EQ(nature["waterMat"]["colors"]["_DeepColor"], nature["waterBadDeepColor"]);
  EXPECT_EQ(nature["greenLeafMat"]["colors"]["_SColor"], nature["leafBadShadowColor"]);
  // The props too: a tree's own colours, the clusters gone, the blend shapes in full.
  const Json* tree = FirstUnder("World/Props/TreesLeft/");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Fields(*tree, "MeshRenderer")["ownMaterials"][0]["colors"]["_Color"],
            Fields(*tree, "TreeController")["bColor"]);
  const Json* cluster = Object(tree->at("path").get<std::string>() + "/Leaves0");
  ASSERT_NE(cluster, nullptr);
  // The cluster stays in the dump as an object; it is gone from view because its scale is zero.
  EXPECT_EQ(cluster->at("localScale"), Json::array({0.0, 0.0, 0.0}));
  for (const char* row : {"World/Props/BlendTreesRight/", "World/Props/FlowersLeft/"}) {
    const Json* prop = FirstUnder(row);
    ASSERT_NE(prop, nullptr) << row;
    EXPECT_EQ(Fields(*prop, "SkinnedMeshRenderer")["blendShapeWeights"], Json::array({100.0}))
        << row;
  }

  // The rain cloud rides with the character, above it in the character's own frame.
  const Json* rain = Object("PlayerRoot/Player/RainCloud");
  ASSERT_NE(rain, nullptr);
  EXPECT_TRUE(rain->at("active"));
  const Json& local = rain->at("localPosition");
  EXPECT_EQ(local[0], 0.0);
  EXPECT_EQ(local[2], 0.0);
  EXPECT_GT(local[1].get<double>(), 3);
  const Json& player = Object("PlayerRoot/Player")->at("position");
  EXPECT_NEAR(rain->at("position")[0].get<double>(), player[0].get<double>(), 2);

  // On to the recovery: the first world change above 0 leaves the cloud behind, and it is off
  // one second later.
  Sim(30, "recovered");
  // Only an event at exactly 20 counts as the recovery; a first step to another balance would not
  // be found here.
  const double recovered = NatureTime(20);
  ASSERT_GT(recovered, NatureTime(0)) << "the run recovers";
  double on = -1, off = -1;
  for (const Json& e : trace_) {
    if (e["event"] != "active" ||
        e["object"].get<std::string>().find("RainCloud") == std::string::npos)
      continue;
    // `on` keeps the first switch-on, while `off` is overwritten and ends as the last switch-off.
    if (e["active"] == true && on < 0) {
      on = e["time"];
      EXPECT_EQ(e["object"], "PlayerRoot/Player/RainCloud");
    }
    if (e["active"] == false) {
      off = e["time"];
      EXPECT_EQ(e["object"], "RainCloud") << "left at the scene's root";
    }
  }
  EXPECT_NEAR(on, NatureTime(0), 1e-9);
  // Switching happens on frames, so one frame at 60 a second is allowed either way: about 0.983 to
  // 1.017 s passes.
  EXPECT_NEAR(off - recovered, 1.0, 1.0 / 60 + 1e-6);
  const Json* left = Object("RainCloud");
  ASSERT_NE(left, nullptr);
  EXPECT_FALSE(left->at("active"));
  EXPECT_GT(Fields(*Object("NatureController"), "NatureController")["startVal"].get<double>(), 0.2);
}

// The shipped level's grove: its spawner, wired to the tree beside it, bursts when the scene calls
// Spawn, and is off 0.05 s later while the leaves fly to the tree's clusters and back to the pool.
TEST_F(WorldSim, TheGroveSpawnerBurstsLeavesTowardsItsTree) {
  // Replaces the script from SetUp, so this run has no drag, only the call at 1.0 s.
  testsupport::WriteFile(content_.Dir() / "input.json", R"({"events": [
      {"t": 1.0, "call": "World/Grove/LeafSpawner:LeafSpawner.Spawn"}]})");
  // Ends 0.2 s after the call: late enough for the spawner to be off, early enough for leaves to
  // be still in the air.
  Sim(1.2, "burst");
  int leaves = 0;
  double spawnerOff = -1;
  for (const Json& e : trace_) {
    if (e["event"] == "warning") ADD_FAILURE() << e.dump();
    if (e["event"] != "active") continue;
    // Counts switch-ons in the trace, not leaves in the final dump, so a leaf already back in the
    // pool still counts.
    if (e["object"].get<std::string>().rfind("Pool/Leaf", 0) == 0 && e["active"] == true) ++leaves;
    if (e["object"] == "World/Grove/LeafSpawner" && e["active"] == false) spawnerOff = e["time"];
  }
  EXPECT_EQ(leaves, 16) << "the grove's leaf count";
  EXPECT_NEAR(spawnerOff, 1.05, 1.0 / 60 + 1e-6);
  const Json& spawner = Fields(*Object("World/Grove/LeafSpawner"), "LeafSpawner");
  EXPECT_EQ(spawner["leafs"], Json::array());
  EXPECT_EQ(spawner["controller"], nullptr) << "forgotten when switched off";
  int flying = 0;
  for (const Json& o : dump_["objects"])
    if (o["path"].get<std::string>().rfind("Pool/Leaf", 0) == 0 && o["active"] == true) {
      ++flying;
      EXPECT_TRUE(Fields(o, "LeafMove")["hasTarget"]);
    }
  // Without this the target check above would pass even if no leaf were flying.
  EXPECT_GT(flying, 0);
}

}  // namespace
