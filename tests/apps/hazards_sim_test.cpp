/*
 * Plays levels to their end in process and checks how and when each run was lost or won. Sim
 * passes one run's results on through trace_ and dump_; the query helpers only read these, so a
 * test has to call Sim first, and the next Sim replaces both. ExpectLostTo and ExpectWonIn join
 * the queries into a check of a whole outcome: the order and spacing of its events, its single
 * report and the player's final fields.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/runner/runner_app.h"
#include "platform/io/json_util.h"
#include "support/level_content.h"

namespace {

using platform::Json;
using testsupport::LevelContent;

// Whole runs of the shipped levels through `runner sim`, fed by the shipped input scripts, read
// back from the trace, the state dump and the settings file.
class HazardsSim : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return (content_.Dir() / name).string(); }
  static std::string Input(const std::string& name) {
    return std::string(RUNNER_CONTENT_DIR) + "/inputs/" + name + ".json";
  }
  // Runs the scene with the script until its outcome panel shows (or for `seconds`).
  void Sim(const std::string& scene, const std::string& input, const std::string& seconds = "") {
    std::vector<std::string> args = {"sim",
                                     "--content",
                                     content_.Root().string(),
                                     "--scene",
                                     scene,
                                     "--input",
                                     input,
                                     "--settings",
                                     File(settings_),
                                     "--trace",
                                     File("trace.jsonl"),
                                     "--dump-state",
                                     File("state.json")};
    if (!seconds.empty()) args.insert(args.end(), {"--seconds", seconds});
    std::ostringstream out, err;
    // A fatal assertion returns without a value, so Sim must stay void and hand its results over
    // in members. It leaves only Sim: the calling test goes on.
    ASSERT_EQ(runner::RunnerMain(args, out, err), 0) << err.str();
    // Tests call Sim several times and the loop below appends; without this, FirstTime would find
    // events of an earlier run.
    trace_.clear();
    std::istringstream in(testsupport::ReadFile(File("trace.jsonl")));
    for (std::string line; std::getline(in, line);)
      trace_.push_back(Json::parse(line));
    dump_ = LevelContent::ReadJsonFile(File("state.json"));
  }
  // Takes the first match in trace order. -1 means it never happened, so callers test for > 0 or
  // for exactly -1.
  double FirstTime(const std::function<bool(const Json&)>& match) const {
    for (const Json& e : trace_)
      if (match(e)) return e["time"].get<double>();
    return -1;
  }
  double SwitchedOn(const std::string& object) const {
    return FirstTime([&](const Json& e) {
      // The event's kind is tested first, so the other keys are read only from events of that
      // kind.
      return e["event"] == "active" && e["object"] == object && e["active"] == true;
    });
  }
  // The first fall trigger set on the character's looks: the obstacle's contact.
  double Fall(const std::string& name) const {
    return FirstTime([&](const Json& e) {
      return e["event"] == "trigger" && e["name"] == name &&
             e["animator"].get<std::string>().rfind("PlayerRoot/Player/Looks/", 0) == 0;
    });
  }
  std::vector<Json> Events(const std::string& kind) const {
    std::vector<Json> out;
    for (const Json& e : trace_)
      if (e["event"] == kind) out.push_back(e);
    return out;
  }
  // Keeps every such report, so that a level reported twice fails the callers' size check.
  std::vector<Json> Finished() const {
    std::vector<Json> out;
    for (const Json& e : Events("analytics"))
      if (e["report"] == "level_finished") out.push_back(e);
    return out;
  }
  // The reference points into dump_, so it must not be used after another Sim. An unknown path or
  // type throws, which gtest reports as a failed test.
  const Json& Fields(const std::string& path, const std::string& type) const {
    for (const Json& o : dump_["objects"])
      if (o["path"] == path)
        for (const Json& b : o["behaviours"])
          if (b["type"] == type) return b["fields"];
    throw std::runtime_error("no " + type + " on " + path);
  }
  // A run may leave no settings file; the empty object then lets a caller's default apply.
  Json Settings() const {
    if (!std::filesystem::exists(File(settings_))) return Json::object();
    return LevelContent::ReadJsonFile(File(settings_));
  }
  // A copy of the scripted run that clicks Continue at t.
  std::string WithContinue(const std::string& input, double t) const {
    // The shipped script is only read. The copy goes to one fixed name, so a second call
    // overwrites the first.
    Json script = LevelContent::ReadJsonFile(input);
    script["events"].push_back({{"t", t}, {"call", "GameManager.ContinueButton"}});
    testsupport::WriteFile(File("continue.json"), script.dump());
    return File("continue.json");
  }
  // The contact with an obstacle, then the level's loss on its timeline.
  void ExpectLostTo(const std::string& fall) {
    const double hit = Fall(fall);
    ASSERT_GT(hit, 0) << "no " << fall;
    // With a hit at 4.0 s the panel must come on between 6.48 and 6.52 s. A panel that never shows
    // gives -1 - 4 = -5 and fails as well.
    EXPECT_NEAR(SwitchedOn("Canvas/LosePanel") - hit, 2.5, 0.02);
    EXPECT_EQ(SwitchedOn("Canvas/WinPanel"), -1);
    const std::vector<Json> reports = Finished();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["won"], false);
    EXPECT_EQ(reports[0]["score"], 0.0);
    const Json& player = Fields("PlayerRoot/Player", "PlayerMove");
    EXPECT_EQ(player["isDead"], true);
    EXPECT_EQ(player["isFinish"], false);
  }
  // The finish line reached in the finale of the look, then the win with the balance.
  void ExpectWonIn(const std::string& finale) {
    const std::string line = "Finish/FinishLine/";
    const double fans = FirstTime([&](const Json& e) {
      return e["event"] == "trigger" && e["name"] == "isWin" &&
             e["animator"].get<std::string>().rfind(line + finale + "Fans/", 0) == 0;
    });
    // The normal finale is timed from its confetti, the other two from the first isWin trigger
    // among their own fans.
    const double start = finale == "Normal" ? SwitchedOn(line + "NormalConfetti") : fans;
    ASSERT_GT(start, 0) << "no " << finale << " finale";
    // The in-game panel going off marks the win itself; the win panel follows a second later.
    const double win = FirstTime([](const Json& e) {
      return e["event"] == "active" && e["object"] == "Canvas/InGamePanel" && e["active"] == false;
    });
    // A red finale starting at 20 s is won at 23.5 s and shows its panel at 24.5 s; a normal one,
    // at 21.5 s and 22.5 s.
    EXPECT_NEAR(win - start, finale == "Normal" ? 1.5 : 3.5, 0.02);
    EXPECT_NEAR(SwitchedOn("Canvas/WinPanel") - win, 1, 0.02);
    EXPECT_EQ(SwitchedOn("Canvas/LosePanel"), -1);
    // Checks both ways: the grass must come on in the green finale and stay off in the others.
    EXPECT_EQ(SwitchedOn(line + "GrassEffect") > 0, finale == "Green");
    EXPECT_EQ(Fall("Falling"), -1);
    EXPECT_EQ(Fall("Falling2"), -1);
    const std::vector<Json> reports = Finished();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["won"], true);
    EXPECT_EQ(reports[0]["score"],
              Fields("PlayerRoot/Player", "PlayerMove")["balance"].get<double>());
  }

  LevelContent content_{"hazards-sim"};
  // Read by both Sim and Settings, so changing it moves the run and the check to another file
  // together.
  std::string settings_ = "settings.json";
  std::vector<Json> trace_;
  Json dump_;
};

TEST_F(HazardsSim, LevelOneHeldOnTheCentreLaneIsLostOnItsFirstBlock) {
  Sim("Level1", Input("HoldCentre"));
  ExpectLostTo("Falling2");
  EXPECT_EQ(Fall("Falling"), -1);
  for (const Json& e : Events("warning"))
    ADD_FAILURE() << e.dump();
  // Holds whether the run wrote no file, left the key out or stored 1.
  EXPECT_EQ(Settings().value("PlayerLevel", 1), 1) << "a loss keeps the counter";
}

// Level 1 taken to the finish in each finale by steering through its items, then Continue.
TEST_F(HazardsSim, LevelOneWonInEachFinaleContinuesToLevelTwo) {
  struct Case {
    const char* input;
    const char* finale;
    const char* look;
  };
  const Case cases[] = {{"Level1Red", "Red", "RED2"},
                        {"Level1Normal", "Normal", "NORMAL"},
                        {"Level1Run", "Green", "GREEN2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // Both runs of a case share this file, while the next case gets its own, so a counter raised
    // to 2 is not carried over.
    settings_ = std::string(c.input) + "-settings.json";
    Sim("Level1", Input(c.input));
    ExpectWonIn(c.finale);
    EXPECT_EQ(Fields("PlayerRoot/Player", "PlayerTransformation")["state"], c.look);
    for (const Json& e : Events("warning"))
      ADD_FAILURE() << e.dump();
    // Must be read before the next Sim replaces the trace.
    const double panel = SwitchedOn("Canvas/WinPanel");

    // Replays the same script with the click added. For a panel at 30 s the click comes at 30.5 s
    // and the run stops at 31 s; without a length it would end at the panel, before the click.
    Sim("Level1", WithContinue(Input(c.input), panel + 0.5), std::to_string(panel + 1));
    std::vector<std::string> scenes;
    for (const Json& e : Events("scene"))
      scenes.push_back(e["name"]);
    EXPECT_EQ(scenes, (std::vector<std::string>{"Level1", "Level2"}));
    EXPECT_EQ(Settings()["PlayerLevel"], 2);
  }
}

// Every level: lost on each kind of obstacle by holding the lane where that kind comes first, and
// won in each finale by a scripted run that steers through its items to that look.
TEST_F(HazardsSim, EveryLevelIsLostOnEachKindAndWonInEachFinale) {
  for (const std::string level : {"Level1", "Level2", "Level3"}) {
    SCOPED_TRACE(level);
    Sim(level, Input("HoldCentre"));
    ExpectLostTo("Falling2");
    Sim(level, Input("HoldRight"));
    ExpectLostTo("Falling");
    // Looks at the HoldRight run, the last one simulated.
    EXPECT_GT(
        FirstTime([](const Json& e) { return e["event"] == "sound" && e["clip"] == "break"; }), 0);
  }
  struct Case {
    const char* level;
    const char* input;
    const char* finale;
  };
  // Three levels by three finales. Holding the left lane ends green on levels 1 and 3 but normal
  // on level 2, so a change to a level's items can move a case to another finale.
  const Case cases[] = {
      {"Level1", "Level1Red", "Red"},   {"Level1", "Level1Normal", "Normal"},
      {"Level1", "HoldLeft", "Green"},  {"Level2", "Level2Red", "Red"},
      {"Level2", "HoldLeft", "Normal"}, {"Level2", "Level2Green", "Green"},
      {"Level3", "Level3Red", "Red"},   {"Level3", "Level3Normal", "Normal"},
      {"Level3", "HoldLeft", "Green"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.level) + " " + c.input);
    Sim(c.level, Input(c.input));
    ExpectWonIn(c.finale);
    for (const Json& e : Events("warning"))
      ADD_FAILURE() << e.dump();
  }
}

}  // namespace
