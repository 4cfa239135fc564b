#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "apps/runner/runner_app.h"
#include "game/editor/editor_map.h"
#include "game/editor/level_file.h"
#include "game/editor/level_maker.h"
#include "platform/io/json_util.h"
#include "platform/math/mathf.h"
#include "platform/math/quat.h"
#include "support/temp_dir.h"

namespace {

using platform::Json;

class EditorSession : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return (dir_.Path() / name).string(); }
  int Run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return runner::RunnerMain(args, out_, err_);
  }
  Json ReadJson(const std::string& file) const {
    Json j;
    std::string error;
    EXPECT_TRUE(platform::ParseJson(testsupport::ReadFile(file), j, error)) << error;
    return j;
  }
  // Lines of a trace.
  std::vector<Json> Trace(const std::string& file) const {
    std::vector<Json> lines;
    std::istringstream in(testsupport::ReadFile(file));
    for (std::string line; std::getline(in, line);)
      lines.push_back(Json::parse(line));
    return lines;
  }

  testsupport::TempDir dir_{"editor-session"};
  std::ostringstream out_, err_;
};

std::string Content(const std::string& rel) {
  return (std::filesystem::path(RUNNER_CONTENT_DIR) / rel).string();
}

bool Near(const Json& a, const Json& b, float tol = 1e-4f) {
  for (size_t i = 0; i < a.size(); ++i)
    if (std::fabs(a[i].get<float>() - b[i].get<float>()) > tol) return false;
  return a.size() == b.size();
}

// q and -q are the same rotation.
bool SameRotation(const Json& a, const Json& b) {
  Json negated = Json::array();
  for (const Json& v : b)
    negated.push_back(-v.get<float>());
  return Near(a, b) || Near(a, negated);
}

// The objects of a state dump directly under a list object named `list` (any parent); only the
// copies of items, or only the others.
std::vector<const Json*> ChildrenOf(const Json& dump, const std::string& list, bool copies) {
  std::vector<const Json*> out;
  for (const Json& o : dump["objects"]) {
    const std::string path = o["path"];
    const size_t at = path.find("/" + list + "/");
    if (at == std::string::npos) continue;
    if (path.find('/', at + list.size() + 2) != std::string::npos) continue;
    const bool copy = path.size() > 7 && path.substr(path.size() - 7) == "(Clone)";
    if (copy == copies) out.push_back(&o);
  }
  return out;
}

// A scripted editing session: each key pressed at its time and let go 0.05 s later ("ctrl+n"
// holds Ctrl around the key), then the raw events.
std::string EditingSession(const std::vector<std::pair<double, std::string>>& keys,
                           const std::string& more = "") {
  std::string events;
  auto add = [&](double t, const std::string& key, const char* action) {
    events += (events.empty() ? "" : ",\n") + std::string("{\"t\": ") + std::to_string(t) +
              ", \"key\": \"" + key + "\", \"action\": \"" + action + "\"}";
  };
  for (const auto& [t, key] : keys) {
    const bool ctrl = key.rfind("ctrl+", 0) == 0;
    const std::string k = ctrl ? key.substr(5) : key;
    if (ctrl) add(t - 0.02, "left ctrl", "down");
    add(t, k, "down");
    add(t + 0.05, k, "up");
    if (ctrl) add(t + 0.07, "left ctrl", "up");
  }
  if (!more.empty()) events += (events.empty() ? "" : ",\n") + more;
  return "{\"screen\": [1280, 720], \"events\": [" + events + "]}";
}

// The fields of the first behaviour of a type in a state dump, and the object it is on.
const Json& BehaviourFields(const Json& dump, const std::string& type,
                            const Json** object = nullptr) {
  for (const Json& o : dump["objects"])
    for (const Json& b : o["behaviours"])
      if (b["type"] == type) {
        if (object) *object = &o;
        return b["fields"];
      }
  static const Json none;
  ADD_FAILURE() << "no " << type << " in the dump";
  return none;
}

const Json& DumpObject(const Json& dump, const std::string& path) {
  for (const Json& o : dump["objects"])
    if (o["path"] == path) return o;
  static const Json none;
  ADD_FAILURE() << "no object " << path << " in the dump";
  return none;
}

// Where the editor camera at `at`, pitched `pitch` degrees down, sees a world point on the
// 1280x720 screen.
std::pair<float, float> EditorScreenPoint(platform::Vec3 at, float pitch, platform::Vec3 world) {
  const platform::Vec3 p = platform::Quat::Euler(pitch, 0, 0).Inverse() * (world - at);
  const float tanV = std::tan(30 * platform::kDeg2Rad);
  return {(p.x / (p.z * tanV * (1280.0f / 720.0f)) + 1) * 0.5f * 1280,
          (1 - p.y / (p.z * tanV)) * 0.5f * 720};
}

// The shipped levels are what their scripted sessions make, byte for byte; played, every item
// stands where the editor left it.
TEST_F(EditorSession, TheShippedLevelsAreWhatTheirSessionsMakeAndPlayAsPlaced) {
  for (const std::string name : {"Level4", "Level5"}) {
    SCOPED_TRACE(name);
    const std::string saved = File(name + ".json");
    ASSERT_EQ(Run({"sim", "--edit", "--input", Content("inputs/Edit" + name + ".json"), "--out",
                   saved, "--dump-state", File("edited.json")}),
              0)
        << err_.str();
    EXPECT_NE(out_.str().find("level saved to " + saved), std::string::npos) << out_.str();
    EXPECT_EQ(testsupport::ReadFile(saved),
              testsupport::ReadFile(Content("levels/" + name + ".json")))
        << "run python3 tools/make_edited_levels.py after changing the editor or its scene";

    const Json level = ReadJson(saved);
    const Json edited = ReadJson(File("edited.json"));
    ASSERT_EQ(
        Run({"sim", "--level", saved, "--seconds", "0.5", "--dump-state", File("played.json")}), 0)
        << err_.str();
    const Json played = ReadJson(File("played.json"));
    EXPECT_EQ(played["scene"], name);
    size_t placed = 0;
    for (size_t k = 0; k < level["items"].size(); ++k) {
      const Json& poses = level["items"][k]["positions"];
      const std::string list = "Object-" + std::to_string(k);
      // In the editor: one marker per placed item, at its pose, in placing order.
      const auto markers = ChildrenOf(edited, list, false);
      ASSERT_EQ(markers.size(), poses.size()) << list;
      // In the level: one copy of the list's item per pose.
      const auto copies = ChildrenOf(played, list, true);
      ASSERT_EQ(copies.size(), poses.size()) << list;
      for (size_t j = 0; j < poses.size(); ++j) {
        const Json& pose = poses[j];
        EXPECT_TRUE(Near((*markers[j])["position"], pose["position"])) << list << " " << j;
        EXPECT_TRUE(Near((*copies[j])["position"], pose["position"])) << list << " " << j;
        EXPECT_TRUE(SameRotation((*copies[j])["rotation"], pose["rotation"])) << list << " " << j;
        ++placed;
      }
    }
    EXPECT_GT(placed, 10u);
  }
}

// A played level runs to its outcome like any level.
TEST_F(EditorSession, ASavedLevelPlaysToItsOutcome) {
  ASSERT_EQ(Run({"sim", "--level", Content("levels/Level4.json"), "--input",
                 Content("inputs/HoldCentre.json"), "--trace", File("trace.jsonl")}),
            0)
      << err_.str();
  bool finished = false;
  for (const Json& line : Trace(File("trace.jsonl")))
    if (line["event"] == "analytics" && line["report"] == "level_finished") finished = true;
  EXPECT_TRUE(finished);
}

// F5 saves and plays the level, F5 in the level goes back to editing it, with the road as saved.
TEST_F(EditorSession, F5PlaysTheSavedLevelAndReturnsToEditingIt) {
  testsupport::WriteFile(File("input.json"), R"({"screen": [1280, 720], "events": [
    {"t": 0.5, "key": "d", "action": "down"}, {"t": 0.55, "key": "d", "action": "up"},
    {"t": 0.8, "key": "w", "action": "down"}, {"t": 0.85, "key": "w", "action": "up"},
    {"t": 1.0, "key": "f5", "action": "down"}, {"t": 1.05, "key": "f5", "action": "up"},
    {"t": 3.0, "key": "f5", "action": "down"}, {"t": 3.05, "key": "f5", "action": "up"},
    {"t": 4.0, "key": "x", "action": "down"}]})");
  ASSERT_EQ(Run({"sim", "--edit", "--input", File("input.json"), "--out", File("mine.json"),
                 "--trace", File("trace.jsonl"), "--dump-state", File("state.json")}),
            0)
      << err_.str();
  std::vector<std::string> scenes;
  for (const Json& line : Trace(File("trace.jsonl")))
    if (line["event"] == "scene") scenes.push_back(line["name"]);
  EXPECT_EQ(scenes, (std::vector<std::string>{"Editor", "mine", "Editor"}));

  const Json level = ReadJson(File("mine.json"));
  ASSERT_EQ(level["roads"].size(), 3u);  // the start-up road, then right and forward
  const Json state = ReadJson(File("state.json"));
  EXPECT_EQ(state["scene"], "Editor");
  bool found = false;
  for (const Json& o : state["objects"])
    for (const Json& b : o["behaviours"])
      if (b["type"] == "SplineTest") {
        found = true;
        EXPECT_TRUE(b["enabled"].get<bool>());  // editing again, not the saved, stopped editor
        EXPECT_EQ(b["fields"]["roads"].size(), 3u);
        EXPECT_EQ(b["fields"]["saveStatus"], "Last saved to " + File("mine.json"))
            << "the file is on disk, and the status says so";
      }
  EXPECT_TRUE(found);
  for (const Json& o : state["objects"])
    for (const Json& b : o["behaviours"])
      if (b["type"] == "Path" && o["path"] == "Path") {
        const Json& points = b["fields"]["points"];
        ASSERT_EQ(points.size(), level["points"].size());
        for (size_t i = 0; i < points.size(); ++i)
          EXPECT_TRUE(Near(points[i]["position"], level["points"][i])) << i;
      }
}

// The largest level the format holds (4,096 roads, 12,287 points, an item on each road), as
// the editor saved it, continued and saved again: the same file, in seconds rather than the
// minutes it took when each road laid the whole road again.
TEST_F(EditorSession, TheLargestLevelContinuedAndSavedIsTheSameFile) {
  level_maker::Options o;
  o.roads = static_cast<int32_t>(game::LevelLimits::kMaxRoads);
  o.items = o.roads;
  o.scale = 0.2f;
  std::string error;
  ASSERT_TRUE(game::WriteLevelFile(File("made.json"), level_maker::Make(o), error)) << error;
  testsupport::WriteFile(File("save.json"), R"({"screen": [1280, 720], "events": [
    {"t": 0.05, "call": "SplineTest.Save"}]})");
  ASSERT_EQ(Run({"sim", "--edit", "--level", File("made.json"), "--input", File("save.json"),
                 "--out", File("first.json")}),
            0)
      << err_.str();
  const Json made = ReadJson(File("made.json")), first = ReadJson(File("first.json"));
  EXPECT_EQ(first["roads"], made["roads"]);
  EXPECT_EQ(first["points"], made["points"]);
  EXPECT_EQ(first["points"].size(), 12287u);

  const auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(Run({"sim", "--edit", "--level", File("first.json"), "--input", File("save.json"),
                 "--out", File("second.json")}),
            0)
      << err_.str();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  // About a second here; room for a sanitizer build on a busy two-core machine.
  EXPECT_LT(seconds, 20.0);
  EXPECT_TRUE(testsupport::ReadFile(File("second.json")) ==
              testsupport::ReadFile(File("first.json")))
      << "the continued level saved differently";
}

TEST_F(EditorSession, ASaveThatCannotBeWrittenFailsTheSessionAndSaysWhere) {
  testsupport::WriteFile(File("input.json"), R"({"screen": [1280, 720], "events": [
    {"t": 0.5, "call": "SplineTest.Save"}]})");
  const std::string target = "/proc/runner-cannot-write-here/level.json";
  EXPECT_EQ(Run({"sim", "--edit", "--input", File("input.json"), "--out", target}), 1);
  EXPECT_NE(err_.str().find(target), std::string::npos) << err_.str();
}

TEST_F(EditorSession, BadLevelFilesAreRefusedBeforeAnythingRuns) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {R"({"objects": []})", "not a level file"},
      {R"({"format": 1, "kind": "level", "roads": [], "points": [[0, 0, 0], [0, 0, "x"]]})",
       "points"},
      {R"({"format": 1, "kind": "level", "roads": [], "points": [[0, 0, 0], [0, 0, 20]],
           "items": [{"template": "../../etc/passwd", "positions": []}]})",
       "etc/passwd"},
      {"{not json", "level.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    testsupport::WriteFile(File("level.json"), c.text);
    for (const char* command : {"sim", "edit"}) {
      EXPECT_EQ(Run({command, "--level", File("level.json")}), 2);
      EXPECT_NE(err_.str().find(c.says), std::string::npos) << err_.str();
      EXPECT_NE(err_.str().find("level.json"), std::string::npos) << err_.str();
    }
  }
  EXPECT_EQ(Run({"sim", "--level", File("missing.json")}), 2);
  EXPECT_NE(err_.str().find("missing.json: no such file"), std::string::npos) << err_.str();
  EXPECT_EQ(Run({"sim", "--level", Content("levels/Level4.json"), "--scene", "Level1"}), 2);
}

// The map after typed roads, two undos and a redo: every road still on it, the latest its own.
TEST_F(EditorSession, TheMapShowsTheLayoutAfterTypingUndoAndRedo) {
  testsupport::WriteFile(
      File("input.json"),
      EditingSession({{0.2, "d"}, {0.4, "w"}, {0.6, "w"}, {0.8, "c"}, {1.0, "c"}, {1.2, "r"}}));
  ASSERT_EQ(Run({"sim", "--edit", "--input", File("input.json"), "--seconds", "1.5", "--out",
                 File("mine.json"), "--dump-state", File("state.json")}),
            0)
      << err_.str();
  const Json state = ReadJson(File("state.json"));
  const Json& marks = BehaviourFields(state, "EditorMap")["marks"];
  // As after d and w: up to the first corner and across as roads, the last turn the latest.
  int count[5] = {};
  for (const Json& m : marks)
    ++count[m["kind"].get<int>()];
  EXPECT_EQ(count[game::MapMark::kRoad], 2) << marks.dump();
  EXPECT_EQ(count[game::MapMark::kLatestRoad], 3) << marks.dump();
  EXPECT_EQ(count[game::MapMark::kStart], 1);
  EXPECT_EQ(count[game::MapMark::kEnd], 1);
  for (const Json& m : marks)
    if (m["kind"] == game::MapMark::kEnd) {
      EXPECT_FLOAT_EQ((m["x0"].get<float>() + m["x1"].get<float>()) / 2, 60);
      EXPECT_FLOAT_EQ((m["z0"].get<float>() + m["z1"].get<float>()) / 2, 80);
    }
}

TEST_F(EditorSession, TheEndMarkerShowsTheNextRoadsWayAndTheHeight) {
  // A turn right, its end raised for half a second (30 frames of 0.1).
  testsupport::WriteFile(File("input.json"),
                         EditingSession({{0.2, "d"}}, R"({"t": 0.4, "key": "up", "action": "down"},
                                                  {"t": 0.9, "key": "up", "action": "up"})"));
  ASSERT_EQ(Run({"sim", "--edit", "--input", File("input.json"), "--seconds", "1.2", "--out",
                 File("mine.json"), "--dump-state", File("state.json")}),
            0)
      << err_.str();
  const Json state = ReadJson(File("state.json"));
  const Json& marker = DumpObject(state, "EndMarker");
  EXPECT_TRUE(Near(marker["position"], Json::array({40, 3.3, 40}), 1e-3f)) << marker["position"];
  // Turned a quarter about y: its forward is +x, the way the next road straight on goes.
  EXPECT_TRUE(SameRotation(marker["rotation"], Json::array({0, 0.70710677, 0, 0.70710677})))
      << marker["rotation"];
  const Json& label = DumpObject(state, "Canvas/EndHeight");
  EXPECT_EQ(label["behaviours"][1]["fields"]["text"], "Height 3.0");
}

TEST_F(EditorSession, AClickOnATilePastTheFinishLineIsRefusedWithAMessage) {
  // Build mode over the latest road ((0, 0, 20) to (0, 0, 40)): the camera at (0, 50, 30).
  const auto [rx, ry] = EditorScreenPoint({0, 50, 30}, 85, {0, 0.05f, 30});
  const auto [ux, uy] = EditorScreenPoint({0, 50, 30}, 85, {0, 0.05f, 40});
  char clicks[512];
  std::snprintf(
      clicks, sizeof clicks,
      R"({"t": 0.8, "pointer": "down", "x": %.1f, "y": %.1f}, {"t": 0.85, "pointer": "up"},
                   {"t": 1.0, "pointer": "down", "x": %.1f, "y": %.1f}, {"t": 1.05, "pointer": "up"})",
      rx, ry, ux, uy);
  testsupport::WriteFile(File("input.json"),
                         EditingSession({{0.2, "w"}, {0.4, "tab"}, {0.6, "h"}}, clicks));
  ASSERT_EQ(Run({"sim", "--edit", "--input", File("input.json"), "--seconds", "1.3", "--out",
                 File("mine.json"), "--dump-state", File("state.json")}),
            0)
      << err_.str();
  const Json state = ReadJson(File("state.json"));
  const Json& editor = BehaviourFields(state, "SplineTest");
  EXPECT_NE(editor["placeMessage"].get<std::string>().find("past the finish line"),
            std::string::npos)
      << editor["placeMessage"];
  EXPECT_EQ(ChildrenOf(state, "Object-0", true).size(), 1u) << "the reachable tile took its item";
  EXPECT_EQ(DumpObject(state, "Canvas/BottomBar/SaveStatus")["behaviours"][1]["fields"]["text"],
            editor["placeMessage"]);
}

// Escape and Ctrl+N with unsaved changes ask first; the same key again confirms, an edit in
// between asks again, and with nothing unsaved nothing is asked.
TEST_F(EditorSession, UnsavedChangesAreAskedAboutBeforeTheyAreLost) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, std::string>> keys;
    bool asked;   // the question stands at the end
    bool closed;  // the editor closed before the run's end
    size_t roads;
  };
  const Case cases[] = {
      {"a change, Escape", {{0.2, "w"}, {0.5, "escape"}}, true, false, 2},
      {"a change, Escape twice", {{0.2, "w"}, {0.5, "escape"}, {0.8, "escape"}}, true, true, 2},
      {"nothing changed, Escape", {{0.5, "escape"}}, false, true, 1},
      {"Escape, a change, Escape",
       {{0.2, "w"}, {0.5, "escape"}, {0.7, "d"}, {0.9, "escape"}},
       true,
       false,
       3},
      {"a change, Ctrl+N", {{0.2, "w"}, {0.5, "ctrl+n"}}, true, false, 2},
      {"a change, Ctrl+N twice", {{0.2, "w"}, {0.5, "ctrl+n"}, {0.8, "ctrl+n"}}, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFile(File("input.json"), EditingSession(c.keys));
    ASSERT_EQ(Run({"sim", "--edit", "--input", File("input.json"), "--seconds", "1.5", "--out",
                   File("mine.json"), "--dump-state", File("state.json")}),
              0)
        << err_.str();
    const Json state = ReadJson(File("state.json"));
    const Json& editor = BehaviourFields(state, "SplineTest");
    EXPECT_EQ(!editor["question"].get<std::string>().empty(), c.asked) << editor["question"];
    if (c.asked) {
      EXPECT_NE(out_.str().find("Unsaved changes!"), std::string::npos) << out_.str();
      EXPECT_EQ(DumpObject(state, "Canvas/BottomBar/SaveStatus")["behaviours"][1]["fields"]["text"],
                editor["question"])
          << "the question is on screen";
    }
    EXPECT_EQ(out_.str().find("closing the editor") != std::string::npos, c.closed) << out_.str();
    EXPECT_EQ(state["time"].get<double>() < 1.4, c.closed) << state["time"];
    EXPECT_EQ(editor["roads"].size(), c.roads);
    EXPECT_FALSE(std::filesystem::exists(File("mine.json"))) << "nothing saved meanwhile";
  }
}

// Items on every tile a click takes, up to the finish line, are all collected in play: the editor
// offers no place a run cannot reach.
TEST_F(EditorSession, ALevelOfReachableItemsPlaysEveryItem) {
  // Four straight roads, 80 units; build mode over the last one, the camera at (0, 50, 70).
  std::string clicks;
  double t = 1.0;
  const float spacing = 80.0f / 39;  // 40 tiles a lane
  for (int i = 25; i < 40; ++i) {
    const auto [x, y] = EditorScreenPoint({0, 50, 70}, 85, {0, 0.05f, spacing * i});
    char e[160];
    std::snprintf(
        e, sizeof e,
        R"({"t": %.2f, "pointer": "down", "x": %.1f, "y": %.1f}, {"t": %.2f, "pointer": "up"}, )",
        t, x, y, t + 0.03);
    clicks += e;
    t += 0.1;
  }
  char save[64];
  std::snprintf(save, sizeof save, R"({"t": %.2f, "call": "SplineTest.Save"})", t + 0.2);
  testsupport::WriteFile(
      File("input.json"),
      EditingSession({{0.2, "w"}, {0.4, "w"}, {0.6, "w"}, {0.8, "tab"}, {0.9, "h"}},
                     clicks + save));
  ASSERT_EQ(Run({"sim", "--edit", "--input", File("input.json"), "--out", File("mine.json")}), 0)
      << err_.str();
  const Json level = ReadJson(File("mine.json"));
  const size_t placed = level["items"][0]["positions"].size();
  EXPECT_EQ(placed, 12u) << "tiles 25 to 36; 37 to 39 stand past the finish line";

  ASSERT_EQ(Run({"sim", "--level", File("mine.json"), "--input", Content("inputs/HoldCentre.json"),
                 "--trace", File("trace.jsonl")}),
            0)
      << err_.str();
  size_t collected = 0;
  bool won = false;
  for (const Json& line : Trace(File("trace.jsonl"))) {
    if (line["event"] == "sound" && line.value("clip", "") == "collect_green") ++collected;
    if (line["event"] == "analytics" && line["report"] == "level_finished")
      won = line["won"].get<bool>();
  }
  EXPECT_EQ(collected, placed);
  EXPECT_TRUE(won);
}

}  // namespace
