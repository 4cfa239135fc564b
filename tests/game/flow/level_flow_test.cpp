#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/flow/game_manager.h"
#include "game/flow/level_counter.h"
#include "game/register.h"
#include "game/runner/player_move.h"
#include "platform/frame/host.h"
#include "platform/scene/call_binding.h"
#include "support/level_content.h"
#include "support/temp_dir.h"

namespace {

using platform::Json;

// A content folder of a boot scene and `levels` level scenes, built from the shipped level
// canvas and sounds so the tests exercise the real panels and bindings.
class LevelFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<testsupport::TempDir>("flow-test");
    root_ = dir_->Path();
    std::filesystem::create_directories(root_ / "content" / "scenes");
    std::filesystem::copy(std::filesystem::path(RUNNER_CONTENT_DIR) / "templates",
                          root_ / "content" / "templates",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy(std::filesystem::path(RUNNER_CONTENT_DIR) / "sounds",
                          root_ / "content" / "sounds");
    settings_ = root_ / "config" / "settings.json";
  }
  void TearDown() override {
    host_.reset();
    dir_.reset();
  }

  void MakeContent(int levels, int balance = 50) {
    Json list = Json::array({"scenes/Boot.json"});
    std::ofstream(root_ / "content" / "scenes" / "Boot.json")
        << R"({"objects": [{"name": "Intro", "behaviours": [{"type": "Intro"}]}]})";
    // Every level is the shipped first level with the case's start balance.
    Json level = testsupport::LevelContent::ReadJsonFile(std::filesystem::path(RUNNER_CONTENT_DIR) /
                                                         "scenes" / "Level1.json");
    testsupport::LevelContent::Fields(level, "PlayerRoot/Player", "PlayerMove")["balance"] =
        balance;
    for (int i = 1; i <= levels; ++i) {
      std::string name = "L" + std::to_string(i);
      list.push_back("scenes/" + name + ".json");
      std::ofstream(root_ / "content" / "scenes" / (name + ".json")) << level.dump(1);
    }
    std::ofstream(root_ / "content" / "build.json") << Json{{"scenes", list}}.dump();
  }

  void StoreCounter(const std::string& json) {
    std::filesystem::create_directories(settings_.parent_path());
    std::ofstream(settings_) << json;
  }

  void Start() {
    platform::HostConfig config;
    config.contentDir = root_ / "content";
    config.settingsFile = settings_;
    host_ = std::make_unique<platform::Host>(config);
    game::RegisterBehaviours(host_->Types());
    host_->GetTrace().SetSink(
        [this](const std::string& line) { trace_.push_back(Json::parse(line)); });
    host_->GetLog().SetDebugOut({});
    host_->GetLog().SetWarningOut({});
    std::string error;
    ASSERT_TRUE(host_->Start(error)) << error;
  }

  void Run(double seconds) {
    for (int i = 0, n = static_cast<int>(seconds * 60 + 0.5); i < n; ++i)
      host_->RunFrame(1.0 / 60);
  }
  void Call(const std::string& binding) {
    platform::CallBinding b;
    std::string error;
    ASSERT_TRUE(platform::CallBinding::Parse(binding, b, error, host_->Types())) << error;
    ASSERT_TRUE(b.Invoke(host_->ActiveScene(), error)) << error;
  }

  std::vector<Json> Events(const std::string& kind) const {
    std::vector<Json> out;
    for (const Json& e : trace_)
      if (e["event"] == kind) out.push_back(e);
    return out;
  }
  // The outcome's sounds, not the character's (a start balance far from the middle plays a
  // change of look at once).
  std::vector<Json> OutcomeSounds() const {
    std::vector<Json> out;
    for (const Json& e : Events("sound"))
      if (e["source"] == "GameManager") out.push_back(e);
    return out;
  }
  int32_t StoredCounter() {
    platform::SettingsStore reread(settings_, [](const std::string&) {});
    return reread.GetInt("PlayerLevel", -999);
  }
  bool Active(const std::string& path) {
    platform::SceneObject* o = host_->ActiveScene().FindObject(path);
    return o && o->ActiveInScene();
  }

  std::unique_ptr<testsupport::TempDir> dir_;
  std::filesystem::path root_, settings_;
  std::unique_ptr<platform::Host> host_;
  std::vector<Json> trace_;
};

TEST_F(LevelFlow, BootChoosesTheLevelTheCounterNames) {
  struct Case {
    const char* stored;  // settings file contents, or "" for none
    int levels;
    const char* logLine;
    const char* scene;
    int warnings;
  };
  const Case cases[] = {
      {"", 3, "0 loading", "L1", 0},                       // first start: key absent
      {R"({"PlayerLevel": 7})", 5, "6 loading", "L2", 0},  // 6 wraps to 1
      {R"({"PlayerLevel": 4})", 3, "3 loading", "L1", 0},  // counter L + 1 wraps to the first
      {R"({"PlayerLevel": 3})", 3, "2 loading", "L3", 0},  // the last level, no wrap
      {R"({"PlayerLevel": 0})", 3, "0 loading", "L1", 1},  // below 1 reads as 1
      {R"({"PlayerLevel": -5})", 3, "0 loading", "L1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " with " + std::to_string(c.levels) + " levels");
    TearDown();
    SetUp();
    trace_.clear();
    MakeContent(c.levels);
    if (*c.stored) StoreCounter(c.stored);
    Start();
    Run(0.1);
    auto logs = Events("log");
    ASSERT_GE(logs.size(), 1u);
    EXPECT_EQ(logs[0]["text"], c.logLine);
    EXPECT_EQ(host_->ActiveScene().Name(), c.scene);
    // The manager reads the counter too, yet the bad value is reported once, and never as a log
    // line.
    EXPECT_EQ(Events("warning").size(), static_cast<size_t>(c.warnings));
    for (const Json& w : Events("warning"))
      EXPECT_NE(w["text"].get<std::string>().find("below 1"), std::string::npos);
    // Besides the choice, only the level's sprite reports its size.
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[1]["text"], "48");
    EXPECT_EQ(logs[2]["text"], "24");
  }
}

TEST_F(LevelFlow, ContinueFromTheLastLevelStoresTheNextCounterAndWraps) {
  MakeContent(3);
  StoreCounter(R"({"PlayerLevel": 3})");
  Start();
  Run(0.1);
  ASSERT_EQ(host_->ActiveScene().Name(), "L3");
  Call("GameManager.Win");
  Run(1.1);
  ASSERT_TRUE(Active("Canvas/WinPanel"));
  // The panel's own button, clicked through the interface.
  platform::SceneObject* button = host_->ActiveScene().FindObject("Canvas/WinPanel/ContinueButton");
  platform::Rect r = platform::LayoutRect(*button, 540, 960);
  host_->GetInput().PointerDown(r.x + r.width / 2, r.y + r.height / 2);
  host_->RunFrame(1.0 / 60);
  host_->GetInput().PointerUp();
  host_->RunFrame(1.0 / 60);
  EXPECT_EQ(StoredCounter(), 4);
  EXPECT_EQ(host_->ActiveScene().Name(), "L1");
  EXPECT_EQ(Events("log").back()["text"], "3 loading");  // the index before the wrap
}

TEST_F(LevelFlow, ContinueWithOneLevelRaisesTheCounterButStaysOnTheWinPanel) {
  MakeContent(1);
  Start();
  Run(0.1);
  Call("GameManager.Win");
  Run(1.1);
  int loads = host_->SceneLoads();
  Call("GameManager.ContinueButton");
  Run(0.1);
  EXPECT_EQ(StoredCounter(), 2);
  EXPECT_EQ(host_->SceneLoads(), loads);
  EXPECT_TRUE(Active("Canvas/WinPanel"));
  // The panel is still there to press again: the counter keeps rising, never falls back.
  Call("GameManager.ContinueButton");
  Run(0.1);
  EXPECT_EQ(StoredCounter(), 3);
  Call("GameManager.ContinueButton");
  EXPECT_EQ(StoredCounter(), 4);
}

TEST_F(LevelFlow, RestartReloadsTheActiveLevelAndLeavesTheCounter) {
  MakeContent(3);
  StoreCounter(R"({"PlayerLevel": 2})");
  Start();
  Run(0.1);
  Call("GameManager.Lose");
  Run(1.1);
  ASSERT_TRUE(Active("Canvas/LosePanel"));
  int loads = host_->SceneLoads();
  Call("GameManager.RestartLevel");
  Run(0.1);
  EXPECT_EQ(host_->SceneLoads(), loads + 1);
  EXPECT_EQ(host_->ActiveScene().Name(), "L2");
  EXPECT_FALSE(Active("Canvas/LosePanel"));  // a fresh scene
  EXPECT_TRUE(Active("Canvas/InGamePanel"));
  EXPECT_EQ(StoredCounter(), 2);
  EXPECT_EQ(Events("analytics").back()["report"], "level_started");
}

TEST_F(LevelFlow, TheOutcomeIsSettledOnceWithTheBalanceReadOneSecondLater) {
  MakeContent(3, 40);
  StoreCounter(R"({"PlayerLevel": 3})");
  Start();
  Run(0.1);
  Call("GameManager.Win");
  Call("GameManager.Win");
  Call("GameManager.Lose");
  EXPECT_FALSE(Active("Canvas/InGamePanel"));  // hidden at once
  Run(0.5);
  game::PlayerMove::player->balance = 65;  // changes before the report is due count
  Run(0.4);
  EXPECT_FALSE(Active("Canvas/WinPanel"));
  Run(0.2);
  Call("GameManager.Lose");
  Run(1.5);
  auto reports = Events("analytics");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0]["report"], "level_started");
  EXPECT_EQ(reports[0]["level"], "level");
  EXPECT_EQ(reports[1]["report"], "level_finished");
  EXPECT_EQ(reports[1]["won"], true);
  EXPECT_EQ(reports[1]["score"], 65.0);
  EXPECT_EQ(reports[1]["level"], "3");
  EXPECT_EQ(reports[1]["properties"], Json::object());
  auto sounds = OutcomeSounds();
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0]["clip"], "win");
  EXPECT_TRUE(Active("Canvas/WinPanel"));
  EXPECT_FALSE(Active("Canvas/LosePanel"));
  // The panel came one second after the call, not earlier.
  int shown = 0;
  for (const Json& e : Events("active")) {
    if (e["object"] != "Canvas/WinPanel") continue;
    ++shown;
    EXPECT_NEAR(e["time"].get<double>(), 0.1 + 1.0, 1e-9);
  }
  EXPECT_EQ(shown, 1);
}

TEST_F(LevelFlow, ALostLevelReportsScoreZero) {
  MakeContent(2, 90);
  Start();
  Run(0.1);
  Call("GameManager.Lose");
  Call("GameManager.Win");
  Run(1.1);
  auto reports = Events("analytics");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1]["won"], false);
  EXPECT_EQ(reports[1]["score"], 0.0);
  EXPECT_EQ(reports[1]["level"], "1");
  ASSERT_EQ(OutcomeSounds().size(), 1u);
  EXPECT_EQ(OutcomeSounds()[0]["clip"], "lose");
  EXPECT_TRUE(Active("Canvas/LosePanel"));
  EXPECT_FALSE(Active("Canvas/WinPanel"));
}

TEST_F(LevelFlow, PlayTextPulsesFromItsSceneScale) {
  MakeContent(1);
  Start();
  platform::SceneObject* text = nullptr;
  Run(1.0 / 60);  // the level loads at the end of the first frame
  text = host_->ActiveScene().FindObject("Canvas/InGamePanel/PlayText");
  ASSERT_NE(text, nullptr);
  Run(0.5);
  // Ease-in cubic: halfway through the first second the scale has grown by 0.2 × 0.5³.
  EXPECT_NEAR(text->GetNode().LocalScale().x, 1.0f + 0.2f * 0.125f, 1e-3);
  Run(0.5);
  EXPECT_NEAR(text->GetNode().LocalScale().y, 1.2f, 1e-5);
  Run(1.0);
  EXPECT_NEAR(text->GetNode().LocalScale().z, 1.0f, 1e-5);  // and back: ping-pong
}

TEST_F(LevelFlow, ABuildListWithoutLevelsIsAStartUpError) {
  std::ofstream(root_ / "content" / "scenes" / "Boot.json")
      << R"({"objects": [{"name": "Intro", "behaviours": [{"type": "Intro"}]}]})";
  std::ofstream(root_ / "content" / "build.json") << R"({"scenes": ["scenes/Boot.json"]})";
  platform::BuildList list;
  std::string error;
  ASSERT_TRUE(platform::BuildList::Load(platform::ContentRoot(root_ / "content"), "build.json",
                                        list, error))
      << error;
  EXPECT_FALSE(game::CheckBuildList(list, error));
  EXPECT_NE(error.find("no level scene"), std::string::npos);
  // Even run anyway, the boot scene's choice does not divide by zero: it warns and stays.
  Start();
  Run(0.1);
  EXPECT_EQ(host_->ActiveScene().Name(), "Boot");
  ASSERT_EQ(Events("warning").size(), 1u);
}

}  // namespace
