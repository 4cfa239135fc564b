#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "apps/runner/runner_app.h"
#include "platform/io/atomic_file.h"
#include "platform/io/json_util.h"
#include "support/level_content.h"
#include "support/temp_dir.h"

namespace {

using platform::Json;

class RunnerSim : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& text) const { dir_.Write(name, text); }
  std::string Read(const std::string& name) const { return dir_.Read(name); }
  std::vector<Json> Trace(const std::string& name) const {
    std::vector<Json> lines;
    std::istringstream in(Read(name));
    for (std::string line; std::getline(in, line);)
      lines.push_back(Json::parse(line));
    return lines;
  }
  int Run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return runner::RunnerMain(args, out_, err_);
  }

  static std::string ReadLevel4() {
    return testsupport::ReadFile(std::string(RUNNER_CONTENT_DIR) + "/levels/Level4.json");
  }

  testsupport::TempDir dir_{"runner-test"};
  std::ostringstream out_, err_;
};

// Boot → level 1 → a scripted win → the Continue button clicked on screen → level 2.
const char* kWinThenContinue = R"({"screen": [540, 960], "events": [
  {"t": 0.5, "call": "GameManager.Win"},
  {"t": 2.0, "pointer": "down", "x": 270, "y": 600},
  {"t": 2.1, "pointer": "up"}]})";

TEST_F(RunnerSim, PlaysBootLevelOneAWinAndContinuesToLevelTwo) {
  Write("input.json", kWinThenContinue);
  ASSERT_EQ(
      Run({"sim", "--input", File("input.json"), "--settings", File("settings.json"), "--trace",
           File("trace.jsonl"), "--analytics", File("analytics.jsonl"), "--seconds", "3"}),
      0)
      << err_.str();
  std::vector<std::string> seen;
  for (const Json& e : Trace("trace.jsonl")) {
    ASSERT_TRUE(e.contains("frame") && e.contains("time")) << e.dump();
    std::string event = e["event"];
    if (event == "log") seen.push_back("log " + e["text"].get<std::string>());
    if (event == "scene")
      seen.push_back("scene " + e["name"].get<std::string>() + " " + e["index"].dump());
    if (event == "analytics")
      seen.push_back("report " + e["report"].get<std::string>() + " " +
                     e["level"].get<std::string>());
    if (event == "sound") seen.push_back("sound " + e["clip"].get<std::string>());
    if (event == "active")
      seen.push_back(e["object"].get<std::string>() + (e["active"] ? " on" : " off"));
    if (event == "warning") seen.push_back("warning " + e["text"].get<std::string>());
  }
  const std::vector<std::string> expected = {"scene Boot 0",
                                             "log 0 loading",
                                             "scene Level1 1",
                                             "report level_started level",
                                             "log 48",  // the level's sprite: width, height
                                             "log 24",
                                             "Canvas/InGamePanel off",
                                             "report level_finished 1",
                                             "sound win",
                                             "Canvas/WinPanel on",
                                             "log 1 loading",
                                             "scene Level2 2",
                                             "report level_started level",
                                             "log 48",
                                             "log 24"};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(Json::parse(Read("settings.json")), (Json{{"PlayerLevel", 2}}));
  // The analytics log holds the same reports, without the trace's frame and time.
  std::istringstream reports(Read("analytics.jsonl"));
  std::vector<Json> lines;
  for (std::string l; std::getline(reports, l);)
    lines.push_back(Json::parse(l));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], (Json{{"report", "level_finished"},
                            {"won", true},
                            {"score", 55.0},
                            {"level", "1"},
                            {"properties", Json::object()}}));
  EXPECT_EQ(out_.str().find("0 loading\n"), 0u);
}

// The shipped scripted run of level 1: the first press starts it, drags steer it into items of
// both kinds, past the obstacles, and it runs to the finish line and wins there.
const std::string kLevel1Run = std::string(RUNNER_CONTENT_DIR) + "/inputs/Level1Run.json";

const Json* FindObject(const Json& dump, const std::string& path) {
  for (const Json& o : dump["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}
const Json& FieldsOf(const Json& object, const std::string& type) {
  for (const Json& b : object["behaviours"])
    if (b["type"] == type) return b["fields"];
  throw std::runtime_error("no " + type + " on " + object["path"].get<std::string>());
}

TEST_F(RunnerSim, ScriptedRunOfLevelOneCollectsBothKindsAndReachesTheEnd) {
  ASSERT_EQ(
      Run({"sim", "--scene", "Level1", "--input", kLevel1Run, "--settings", File("settings.json"),
           "--trace", File("trace.jsonl"), "--dump-state", File("state.json")}),
      0)
      << err_.str();
  int green = 0, red = 0, looks = 0;
  double started = -1;
  Json report;
  bool winPanel = false;
  for (const Json& e : Trace("trace.jsonl")) {
    if (e["event"] == "warning") ADD_FAILURE() << e.dump();
    if (e["event"] == "analytics" && e["report"] == "level_finished") report = e;
    if (e["event"] == "active" && e["object"] == "Canvas/WinPanel") winPanel = e["active"];
    if (e["event"] == "sound") {
      green += e["clip"] == "collect_green";
      red += e["clip"] == "collect_red";
    }
    if (e["event"] == "state" && e["state"] == "Run" && started < 0 && e["time"] > 0.1)
      started = e["time"];
    if (e["event"] == "trigger" && e["name"] == "Jumping") ++looks;
  }
  EXPECT_NEAR(started, 0.5, 0.02) << "the run starts on the first press";
  EXPECT_GE(green, 2);
  EXPECT_GE(red, 2);
  EXPECT_GE(looks, 1);
  Json dump = Json::parse(Read("state.json"));
  const Json* root = FindObject(dump, "PlayerRoot");
  ASSERT_NE(root, nullptr);
  const Json& follower = FieldsOf(*root, "PathFollower");
  EXPECT_EQ(follower["followSpeed"], 0.0) << "stopped at the finish line";
  const Json& finish = FieldsOf(*FindObject(dump, "Finish/FinishLine"), "FinalContoller");
  EXPECT_EQ(finish["isFinish"], true);
  const Json& player = FieldsOf(*FindObject(dump, "PlayerRoot/Player"), "PlayerMove");
  EXPECT_EQ(player["isFinish"], true);
  EXPECT_EQ(player["isDead"], false) << "no obstacle on the way";
  EXPECT_EQ(player["balance"], 55 + 10 * green - 10 * red);
  EXPECT_TRUE(winPanel);
  ASSERT_FALSE(report.is_null());
  EXPECT_EQ(report["won"], true);
  EXPECT_EQ(report["score"], player["balance"].get<double>());
}

TEST_F(RunnerSim, ANaturalItemSoundsBurstsShrinksRaisesTheBarAndChangesLookAndWorld) {
  // The first item of level 1, reached by steering into the right-hand lane and holding there:
  // 55 to 65 with neededPoint 20 and the world last changed at the start.
  Write("input.json", R"({"events": [{"t": 0.5, "pointer": "down", "x": 270, "y": 800},
                                     {"t": 0.6, "pointer": "move", "x": 370, "y": 800}]})");
  ASSERT_EQ(Run({"sim", "--scene", "Level1", "--input", File("input.json"), "--settings",
                 File("settings.json"), "--trace", File("first.jsonl"), "--seconds", "4.2"}),
            0)
      << err_.str();
  double touched = -1;
  for (const Json& e : Trace("first.jsonl"))
    if (e["event"] == "sound" && touched < 0) {
      EXPECT_EQ(e["clip"], "collect_green");
      touched = e["time"];
    }
  ASSERT_GT(touched, 0) << "the drag reaches the first item before 4.2 s";

  // Again, stopping just after the burst's 2 seconds.
  const std::string until = std::to_string(touched + 2.05);
  ASSERT_EQ(Run({"sim", "--scene", "Level1", "--input", File("input.json"), "--settings",
                 File("settings.json"), "--trace", File("trace.jsonl"), "--dump-state",
                 File("state.json"), "--seconds", until}),
            0)
      << err_.str();
  std::vector<std::string> seen;
  std::string burst;
  int healing = 0;
  for (const Json& e : Trace("trace.jsonl")) {
    const double at = e["time"].get<double>() - touched;
    if (at < -1e-9) continue;
    const std::string kind = e["event"];
    if (kind == "sound") seen.push_back("sound " + e["clip"].get<std::string>());
    if (kind == "nature") seen.push_back("world " + e["balance"].dump());
    if (kind == "trigger" && e["set"] == true)
      seen.push_back("trigger " + e["name"].get<std::string>() + " " +
                     e["animator"].get<std::string>());
    if (kind == "active") {
      const std::string object = e["object"];
      const bool on = e["active"];
      // The trees' effects follow the world's change, and the grove's leaves burst as the
      // character passes its gate; what they do is the world tests' business.
      if (object.starts_with("Pool/TreeHeal")) {
        healing += on;
        continue;
      }
      if (object.starts_with("Pool/Leaf")) continue;
      if (object.starts_with("Pool/")) {
        if (on) burst = object;
        seen.push_back((on ? "on " : "off ") + object + " after " +
                       std::to_string(static_cast<int>(at * 10 + 0.5)) + "/10 s");
      } else {
        seen.push_back((on ? "on " : "off ") + object);
      }
    }
  }
  const std::vector<std::string> expected = {
      "sound collect_green",
      "on Pool/CollectGreen(Clone) after 0/10 s",
      "off PlayerRoot/Player/Looks/NORMAL",
      "on PlayerRoot/Player/Looks/GREEN1",
      "sound transform",
      "trigger Jumping PlayerRoot/Player/Looks/GREEN1",
      "on PlayerRoot/Player/GreenEffect",
      "world 65",
      "off Items/Row0-Natural/NaturalItem(Clone)",
      "off PlayerRoot/Player/GreenEffect",
      "off Pool/CollectGreen(Clone) after 20/10 s",
  };
  EXPECT_EQ(seen, expected);

  Json dump = Json::parse(Read("state.json"));
  const Json& player = FieldsOf(*FindObject(dump, "PlayerRoot/Player"), "PlayerMove");
  EXPECT_EQ(player["balance"], 65);
  EXPECT_EQ(player["oldBalance"], 65);
  const Json& look = FieldsOf(*FindObject(dump, "PlayerRoot/Player"), "PlayerTransformation");
  EXPECT_EQ(look["state"], "GREEN1");
  EXPECT_EQ(player["anim"], "PlayerRoot/Player/Looks/GREEN1");
  const Json& bar = FieldsOf(*FindObject(dump, "Canvas/InGamePanel/BalanceBar"), "Slider");
  EXPECT_EQ(bar["minValue"], 50);
  EXPECT_EQ(bar["maxValue"], 100);
  EXPECT_EQ(bar["value"], 65);
  EXPECT_TRUE(FindObject(dump, "Canvas/InGamePanel/BalanceBar/Fill/Green")->at("active"));
  EXPECT_FALSE(FindObject(dump, "Canvas/InGamePanel/BalanceBar/Fill/Red")->at("active"));
  EXPECT_GE(healing, 1) << "trees on screen show the healing effect";
  // Two seconds after the change the world has finished its move from 0.55 to 0.65.
  const Json& nature = FieldsOf(*FindObject(dump, "NatureController"), "NatureController");
  EXPECT_FLOAT_EQ(nature["transitionTarget"].get<float>(), 0.65f);
  EXPECT_FLOAT_EQ(nature["startVal"].get<float>(), 0.65f);
  // The burst stood at the item, and the item, shrunk away, is off at its own scale again.
  const Json* item = FindObject(dump, "Items/Row0-Natural/NaturalItem(Clone)");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(FindObject(dump, burst)->at("position"), item->at("position"));
  EXPECT_FALSE(item->at("active"));
  EXPECT_EQ(item->at("localScale"), Json::array({1.0, 1.0, 1.0}));
}

TEST_F(RunnerSim, SameInputAndSeedGiveTheSameTraceStateAndHash) {
  Write("input.json", kWinThenContinue);
  std::string traces[2], dumps[2], hashes[2];
  for (int i = 0; i < 2; ++i) {
    std::string n = std::to_string(i);
    ASSERT_EQ(Run({"sim", "--input", File("input.json"), "--seed", "7", "--trace", File("t" + n),
                   "--dump-state", File("d" + n), "--hash", "--seconds", "2.5"}),
              0)
        << err_.str();
    traces[i] = Read("t" + n);
    dumps[i] = Read("d" + n);
    hashes[i] = out_.str().substr(out_.str().rfind("hash "));
  }
  EXPECT_FALSE(traces[0].empty());
  EXPECT_EQ(traces[0], traces[1]);
  EXPECT_EQ(dumps[0], dumps[1]);
  EXPECT_EQ(hashes[0], hashes[1]);
  EXPECT_EQ(hashes[0].size(), std::string("hash 0123456789abcdef\n").size());
  // The state dump names the scene and holds the manager's declared fields.
  Json state = Json::parse(dumps[0]);
  EXPECT_EQ(state["scene"], "Level2");
  bool found = false;
  for (const Json& o : state["objects"])
    if (o["path"] == "GameManager") {
      found = true;
      EXPECT_EQ(o["behaviours"][0]["type"], "GameManager");
      EXPECT_EQ(o["behaviours"][0]["fields"]["winPanel"], "Canvas/WinPanel");
      EXPECT_EQ(o["behaviours"][0]["fields"]["level"], 2);  // the counter as read on creation
      EXPECT_EQ(o["behaviours"][0]["fields"]["isFinish"], false);
    }
  EXPECT_TRUE(found);
  // A different run ends in a different state.
  ASSERT_EQ(Run({"sim", "--input", File("input.json"), "--hash", "--seconds", "1"}), 0);
  EXPECT_NE(out_.str().substr(out_.str().rfind("hash ")), hashes[0]);
}

TEST_F(RunnerSim, WithoutSecondsItRunsUntilTheOutcomeIsShown) {
  Write("input.json", R"({"events": [{"t": 0.25, "call": "GameManager.Lose"}]})");
  ASSERT_EQ(Run({"sim", "--input", File("input.json"), "--trace", File("t")}), 0) << err_.str();
  std::vector<Json> trace = Trace("t");
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back()["object"], "Canvas/LosePanel");
  EXPECT_NEAR(trace.back()["time"].get<double>(), 1.25, 1e-9);
  // With no outcome at all it gives up, saying so.
  EXPECT_EQ(Run({"sim", "--max-seconds", "2"}), 1);
  EXPECT_NE(err_.str().find("did not end within 2 s"), std::string::npos) << err_.str();
}

TEST_F(RunnerSim, BadCommandLinesAndInputFilesAreClearErrors) {
  Write("bad.json", R"({"events": [{"t": 1, "pointer": "sideways"}]})");
  Write("garbage.json", "{not json");
  Write("file", "a file, not a folder");
  std::filesystem::create_directories(dir_ / "folder");
  ASSERT_EQ(::mkfifo(File("fifo").c_str(), 0600), 0);
  // A level that is sound but for the spaces after it, past the 16 MiB a level file may hold.
  Write("huge-level.json", ReadLevel4() + std::string((16u << 20) + 16, ' '));
  // Far longer than a file name may be: the system refuses it, and so must the command line.
  const std::string overlong = File(std::string(5000, 'n'));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{}, "no command given"},
      {{"fly"}, "unknown command 'fly'"},
      {{"sim", "--speed", "2"}, "unknown option '--speed'"},
      {{"play", "--seed", "2"}, "unknown option '--seed' for play"},
      {{"sim", "--dt"}, "needs a value"},
      {{"sim", "--dt", "0"}, "--dt 0: expected a number from 0.0001 to 1"},
      {{"sim", "--dt", "abc"}, "--dt abc"},
      // A frame time so small that the frame count would not fit, or too coarse for the game.
      {{"sim", "--dt", "1e-300", "--seconds", "1"}, "--dt 1e-300: expected a number from"},
      {{"sim", "--dt", "0.00005"}, "--dt 0.00005"},
      {{"sim", "--dt", "2"}, "--dt 2"},
      {{"sim", "--dt", "0.0001", "--seconds", "1e7"}, "more than the 100000000 a run may take"},
      {{"sim", "--dt", "0.0001", "--max-seconds", "20000"}, "--max-seconds 20000 at --dt"},
      {{"sim", "--seconds", "-1"}, "--seconds -1"},
      {{"sim", "--seconds", "nan"}, "--seconds nan"},
      {{"sim", "--seconds", "inf"}, "--seconds inf"},
      {{"sim", "--seconds", "1e400"}, "--seconds 1e400"},
      {{"sim", "--seconds", "2s"}, "--seconds 2s"},
      {{"sim", "--seconds", " 2"}, "--seconds  2"},
      {{"sim", "--max-seconds", "1e8"}, "--max-seconds 1e8"},
      {{"sim", "--seed", "-3"}, "--seed -3"},
      {{"sim", "--seed", " -3"}, "--seed  -3"},  // strtoull would wrap it to a huge seed
      {{"sim", "--seed", "+3"}, "--seed +3"},
      {{"sim", "--seed", "3x"}, "--seed 3x"},
      {{"sim", "--seed", "18446744073709551616"}, "--seed 18446744073709551616"},
      {{"sim", "--seed", "1", "--seed", "2"}, "given twice"},
      // Sizes that do not fit are refused, never wrapped round to one that does.
      {{"sim", "--size", "4294967312x16"}, "--size 4294967312x16: expected WIDTHxHEIGHT"},
      {{"sim", "--size", "16x4294967312"}, "--size 16x4294967312"},
      {{"sim", "--size", "8193x16"}, "--size 8193x16"},
      {{"sim", "--size", "15x16"}, "--size 15x16"},
      {{"sim", "--size", "-16x16"}, "--size -16x16"},
      {{"sim", "--size", "16x16px"}, "--size 16x16px"},
      {{"sim", "--size", "16x"}, "--size 16x"},
      {{"sim", "--size", "x16"}, "--size x16"},
      {{"sim", "--size", "16 x16"}, "--size 16 x16"},
      // A window is a picture too: past 4096x4096 pixels it is refused before it opens.
      {{"play", "--size", "8192x8192"}, "--size 8192x8192: 67108864 pixels, more than the"},
      {{"edit", "--size", "8192x4096"}, "--size 8192x4096: 33554432 pixels"},
      {{"sim", "--input", File("none.json")}, "none.json: opening failed: No such file"},
      {{"sim", "--input", File("bad.json")}, "bad.json: at /events/0/pointer"},
      {{"sim", "--input", File("garbage.json")}, "garbage.json: not valid JSON"},
      {{"sim", "--input", File("fifo")}, "fifo: it is a FIFO, not a regular file"},
      {{"sim", "--scene", "Level99"},
       "--scene Level99: neither a scene of the build list nor a scene file"},
      {{"sim", "--content", File("nowhere")}, "does not exist"},
      {{"sim", "--content", File("file")},
       "--content " + File("file") + ": it is a regular file, not a folder"},
      {{"sim", "--content", File("fifo")}, "it is a FIFO, not a folder"},
      {{"sim", "--level", File("fifo")},
       "--level " + File("fifo") + ": it is a FIFO, not a regular file"},
      {{"sim", "--level", File("folder")}, "--level " + File("folder") + ": it is a folder"},
      {{"sim", "--level", File("huge-level.json")}, "over the limit of 16777216 bytes"},
      // Outputs: a folder or a FIFO would be moved aside or hang the run; a file where a folder
      // should be cannot hold one.
      {{"sim", "--settings", File("folder")},
       "--settings " + File("folder") + ": it is a folder, not a regular file"},
      {{"sim", "--settings", File("fifo")}, "--settings " + File("fifo") + ": it is a FIFO"},
      {{"sim", "--analytics", File("fifo")}, "--analytics " + File("fifo") + ": it is a FIFO"},
      {{"sim", "--trace", File("fifo")}, "--trace " + File("fifo") + ": it is a FIFO"},
      {{"sim", "--trace", File("folder")}, "--trace " + File("folder") + ": it is a folder"},
      {{"sim", "--dump-state", File("fifo")}, "--dump-state " + File("fifo") + ": it is a FIFO"},
      {{"sim", "--dump-state", File("file/state.json")}, "should be a folder is not one"},
      {{"sim", "--edit", "--input", File("bad.json"), "--out", File("folder")},
       "--out " + File("folder") + ": it is a folder"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args)
      line += a + " ";
    if (!testsupport::kNativeFiles && line.find("fifo") != std::string::npos) continue;
    EXPECT_EQ(Run(c.args), 2) << line;
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << line << "\n" << err_.str();
  }
  // Every path of the command line, far too long: a clear refusal naming the flag, not an abort.
  for (const char* flag : {"--scene", "--content", "--level", "--input", "--settings",
                           "--analytics", "--trace", "--dump-state"}) {
    EXPECT_EQ(Run({"sim", flag, overlong, "--seconds", "0.1"}), 2) << flag;
    EXPECT_EQ(err_.str().rfind(std::string("runner: ") + flag + " ", 0), 0u) << err_.str();
    EXPECT_NE(err_.str().find(std::generic_category().message(ENAMETOOLONG)), std::string::npos)
        << err_.str();
    EXPECT_LT(err_.str().size(), 400u) << "the name is shortened in the message";
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"sim", "--edit", "--out", overlong},
        std::vector<std::string>{"screenshot", "--at", "0", "--out", overlong + ".png"}}) {
    EXPECT_EQ(Run(args), 2) << args[0];
    EXPECT_NE(err_.str().find("--out"), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find(std::generic_category().message(ENAMETOOLONG)), std::string::npos)
        << err_.str();
  }
  // Nothing refused was touched: the folder and the FIFO are where they were, none moved aside.
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "folder"));
  if (testsupport::kNativeFiles) {
    EXPECT_TRUE(std::filesystem::is_fifo(dir_ / "fifo"));
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "folder.corrupt"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "fifo.corrupt"));
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out_.str().find("runner sim"), std::string::npos);
}

// An output that cannot be written fails the run (exit 1) with the reason, and an older file of
// that name is kept whole: never a success over a truncated or missing file.
TEST_F(RunnerSim, OutputsThatCannotBeWrittenFailTheRunAndKeepTheOldFile) {
  Write("input.json", kWinThenContinue);
  const std::vector<std::string> run = {"sim", "--input", File("input.json"), "--seconds", "3"};
  auto with = [&](std::initializer_list<std::string> more) {
    std::vector<std::string> args = run;
    args.insert(args.end(), more);
    return args;
  };
  const std::string old = "the previous run's file\n";
  auto leftovers = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path()))
      n += e.path().filename().string().find(".tmp-") != std::string::npos;
    return n;
  };

  // The state dump on a full disk, failing at each step of its write.
  for (const char* step : {"open", "write", "fsync", "rename"}) {
    SCOPED_TRACE(step);
    Write("state.json", old);
    platform::SetWriteFaultForTesting([step](std::string_view s) { return s == step; });
    const int code = Run(with({"--dump-state", File("state.json")}));
    platform::SetWriteFaultForTesting(nullptr);
    EXPECT_EQ(code, 1);
    EXPECT_NE(err_.str().find("--dump-state: cannot write " + File("state.json")),
              std::string::npos)
        << err_.str();
    EXPECT_NE(err_.str().find("No space left on device"), std::string::npos) << err_.str();
    EXPECT_EQ(Read("state.json"), old);
  }

  // The trace, written as the run goes, on a disk that takes only a few kilobytes (a file size
  // limit stands in for the full disk; its signal would otherwise end the process).
  if (testsupport::kNativeFiles) {
    Write("trace.jsonl", old);
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 2048;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int code = Run(with({"--trace", File("trace.jsonl"), "--settings", File("s.json")}));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(code, 1);
    EXPECT_NE(err_.str().find("--trace " + File("trace.jsonl") + ": cannot be written: writing"),
              std::string::npos)
        << err_.str();
    EXPECT_NE(err_.str().find(std::generic_category().message(EFBIG)), std::string::npos)
        << err_.str();
    EXPECT_EQ(Read("trace.jsonl"), old);
  }
  EXPECT_EQ(leftovers(), 0) << "temporary files left behind";

  // Into a folder that is not there: said before the run, and nothing is made.
  for (const char* flag : {"--trace", "--dump-state", "--analytics"}) {
    SCOPED_TRACE(flag);
    const std::string file = File("no/such/folder/out.json");
    EXPECT_EQ(Run(with({flag, file})), 1);
    EXPECT_NE(err_.str().find(std::string(flag) + " " + file + ": cannot be written"),
              std::string::npos)
        << err_.str();
    EXPECT_EQ(out_.str(), "") << "the run did not start";
    EXPECT_FALSE(std::filesystem::exists(dir_ / "no"));
  }

  // And when the writes go through, both replace the old files whole.
  Write("state.json", old);
  Write("trace.jsonl", old);
  ASSERT_EQ(Run(with({"--trace", File("trace.jsonl"), "--dump-state", File("state.json")})), 0)
      << err_.str();
  EXPECT_EQ(Trace("trace.jsonl").front()["event"], "scene");
  EXPECT_EQ(Json::parse(Read("state.json"))["scene"], "Level2");
  EXPECT_EQ(leftovers(), 0);
}

// Folders the run finds through the environment: one that is not a folder is a clear error,
// not an exception out of the start.
TEST_F(RunnerSim, AnUnusableTemporaryFolderIsAClearError) {
  Write("file", "a file, not a folder");
  Write("input.json", R"({"events": []})");
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  auto restore = [](const char* name, const std::optional<std::string>& v) {
    if (v)
      ::setenv(name, v->c_str(), 1);
    else
      ::unsetenv(name);
  };
  const auto tmpdir = saved("TMPDIR"), home = saved("HOME"), data = saved("XDG_DATA_HOME");
  ::setenv("TMPDIR", File("file").c_str(), 1);
  ::setenv("HOME", "", 1);  // the editor's default folder falls back on the temporary one
  ::unsetenv("XDG_DATA_HOME");
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      // sim keeps a fresh settings file of its own in the temporary folder.
      {{"sim", "--seconds", "0.1"}, "no folder for the run's own settings file (TMPDIR "},
      // An editing session without --out saves into the default levels folder.
      {{"sim", "--edit", "--input", File("input.json")}, "no folder to save the level in"},
  };
  std::vector<std::pair<int, std::string>> results;
  for (const Case& c : cases) {
    const int code = Run(c.args);
    results.emplace_back(code, err_.str());
  }
  // With a settings file and a place to save, the same environment runs.
  const int fine = Run({"sim", "--seconds", "0.1", "--settings", File("settings.json")});
  restore("TMPDIR", tmpdir);
  restore("HOME", home);
  restore("XDG_DATA_HOME", data);
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].first, 2) << cases[i].says;
    EXPECT_NE(results[i].second.find(cases[i].says), std::string::npos) << results[i].second;
  }
  EXPECT_EQ(fine, 0) << err_.str();
}

TEST_F(RunnerSim, AStartSceneCanBeALevelOfTheListOrAFile) {
  ASSERT_EQ(Run({"sim", "--scene", "Level3", "--trace", File("t"), "--seconds", "0.1"}), 0)
      << err_.str();
  EXPECT_EQ(Trace("t")[0]["name"], "Level3");
  EXPECT_EQ(Trace("t")[0]["index"], 3);
  // A scene file outside the build list (as the editor saves them) restarts from its file.
  std::filesystem::copy(std::filesystem::path(RUNNER_CONTENT_DIR) / "scenes" / "Level2.json",
                        dir_ / "Mine.json");
  Write(
      "input.json",
      R"({"events": [{"t": 0.1, "call": "GameManager.Lose"}, {"t": 1.5, "call": "GameManager.RestartLevel"}]})");
  ASSERT_EQ(Run({"sim", "--scene", File("Mine.json"), "--input", File("input.json"), "--trace",
                 File("t"), "--seconds", "2"}),
            0)
      << err_.str();
  int mine = 0;
  for (const Json& e : Trace("t"))
    if (e["event"] == "scene") {
      EXPECT_EQ(e["name"], "Mine");
      EXPECT_EQ(e["index"], -1);
      ++mine;
    }
  EXPECT_EQ(mine, 2);
}

// A start reads only the scene it shows; `runner check` reads every scene of the build list and
// names a broken one, which a run refuses only when it would load it.
TEST_F(RunnerSim, CheckReadsEverySceneOfTheBuildListAndARunOnlyTheOnesItLoads) {
  ASSERT_EQ(Run({"check"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("scenes of the build list are valid"), std::string::npos) << out_.str();
  testsupport::LevelContent content("runner-check");
  testsupport::WriteFile(content.Root() / "scenes/Level3.json", R"({"objects": [{"name": 3}]})");
  const std::string root = content.Root().string();
  EXPECT_EQ(Run({"check", "--content", root}), 2);
  EXPECT_NE(err_.str().find("Level3.json"), std::string::npos) << err_.str();
  EXPECT_EQ(Run({"sim", "--content", root, "--seconds", "0.1"}), 0) << err_.str();
  EXPECT_EQ(Run({"sim", "--content", root, "--scene", "Level3", "--seconds", "0.1"}), 2);
  EXPECT_NE(err_.str().find("Level3.json"), std::string::npos) << err_.str();
}

}  // namespace
