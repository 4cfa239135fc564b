#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/frame/host.h"
#include "platform/frame/register.h"
#include "platform/io/json_util.h"
#include "platform/scene/call_binding.h"
#include "platform/scene/type_registry.h"
#include "support/temp_dir.h"

namespace {

std::vector<std::string> g_log;

// Writes each moment it meets, and on its first frame begins a sequence and a tween so the
// frame's later phases show up in the log too.
class Recorder : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Recorder";
  static void Describe(platform::TypeBuilder<Recorder>& t) {
    t.Field("label", &Recorder::label);
    t.Operation("Switch", &Recorder::Switch);
  }
  void OnCreate() override { g_log.push_back(label + " create"); }
  void OnEnable() override { g_log.push_back(label + " enable"); }
  void OnFirstActive() override { g_log.push_back(label + " first"); }
  void OnPhysicsStep() override { g_log.push_back(label + " physics"); }
  void OnFrame() override {
    g_log.push_back(label + " frame");
    if (started_) return;
    started_ = true;
    platform::BeginSequence(*this, Steps());
    Service<platform::Tweener>().Float(GetObject(), 0, 1, 0,
                                       [this](float) { g_log.push_back(label + " tween"); });
    GetScene().Destroy(GetScene().CreateObject("Doomed"));
  }
  void OnDestroy() override { g_log.push_back(label + " destroy"); }
  void Switch() { Service<platform::SceneManager>().LoadScene("Two"); }

  platform::Sequence Steps() {
    g_log.push_back(label + " sequence first step");
    co_await platform::WaitSeconds{0};
    g_log.push_back(label + " sequence resumed");
  }

  std::string label;
  bool started_ = false;
};

class CountingWorld : public platform::PhysicsWorld {
 public:
  void Step(float seconds) override {
    ++steps;
    last = seconds;
    g_log.push_back("world step");
  }
  void DeliverTriggerEntries() override { g_log.push_back("world triggers"); }
  int steps = 0;
  float last = 0;
};

class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_ / "scenes");
    std::ofstream(root_ / "scenes" / "One.json")
        << R"({"objects": [{"name": "A", "behaviours": [{"type": "Recorder", "fields": {"label": "a"}}]},
                           {"name": "B", "behaviours": [{"type": "Recorder", "fields": {"label": "b"}}]}]})";
    std::ofstream(root_ / "scenes" / "Two.json")
        << R"({"objects": [{"name": "C", "behaviours": [{"type": "Recorder", "fields": {"label": "c"}}]}]})";
    std::ofstream(root_ / "build.json") << R"({"scenes": ["scenes/One.json", "scenes/Two.json"]})";
    g_log.clear();
  }
  // A host on the test's content, with the host's types and the recorder, not yet started.
  std::unique_ptr<platform::Host> Make() {
    platform::HostConfig config;
    config.contentDir = root_;
    config.settingsFile = root_ / "settings.json";
    auto h = std::make_unique<platform::Host>(config);
    platform::RegisterHostBehaviours(h->Types());
    h->Types().Register<Recorder>();
    h->GetLog().SetWarningOut({});
    return h;
  }
  std::unique_ptr<platform::Host> Start() {
    auto h = Make();
    std::string error;
    EXPECT_TRUE(h->Start(error)) << error;
    return h;
  }
  testsupport::TempDir dir_{"host-test"};
  std::filesystem::path root_ = dir_.Path();
};

TEST_F(Frame, RunsItsPhasesInTheirOrder) {
  auto h = Start();
  CountingWorld world;
  h->SetPhysics(&world);
  // Every behaviour of the scene is created, then enabled, before the first frame.
  EXPECT_EQ(g_log, (std::vector<std::string>{"a create", "b create", "a enable", "b enable"}));
  g_log.clear();
  h->RunFrame(0.02);
  EXPECT_EQ(g_log, (std::vector<std::string>{
                       "a first", "b first",  // owed first-active moments
                       "a physics", "b physics", "world step", "world triggers",  // one fixed step
                       "a frame", "a sequence first step", "b frame", "b sequence first step",
                       "a sequence resumed", "b sequence resumed",  // sequences after frame steps
                       "a tween", "b tween"}));                     // tweens last
  EXPECT_FLOAT_EQ(world.last, 0.02f);
  // The doomed objects were destroyed at the end of the frame.
  EXPECT_EQ(h->ActiveScene().FindObject("Doomed"), nullptr);

  // A scene switch comes last, after destruction: the old scene's behaviours are destroyed, then
  // the new one's created and enabled.
  g_log.clear();
  platform::CallBinding b;
  std::string error;
  ASSERT_TRUE(platform::CallBinding::Parse("A:Recorder.Switch", b, error, h->Types())) << error;
  ASSERT_TRUE(b.Invoke(h->ActiveScene(), error)) << error;
  h->RunFrame(0.0001);
  EXPECT_EQ(g_log, (std::vector<std::string>{"a frame", "b frame", "a destroy", "b destroy",
                                             "c create", "c enable"}));
  EXPECT_EQ(h->GetSceneManager().ActiveSceneName(), "Two");
  EXPECT_EQ(h->GetSceneManager().ActiveSceneIndex(), 1);
}

TEST_F(Frame, FixedStepsComeFromAnAccumulatorAndAreCapped) {
  auto h = Start();
  CountingWorld world;
  h->SetPhysics(&world);
  for (int i = 0; i < 60; ++i)
    h->RunFrame(1.0 / 60);
  EXPECT_EQ(world.steps, 50);  // one second holds fifty 0.02 s steps
  EXPECT_DOUBLE_EQ(h->Clock().now, 1.0);
  world.steps = 0;
  h->RunFrame(1.0);  // a one-second stall
  EXPECT_EQ(world.steps, 8);
  world.steps = 0;
  h->RunFrame(0.02);  // the stall's remainder was dropped, not carried
  EXPECT_EQ(world.steps, 1);
}

TEST_F(Frame, AFailedSceneSwitchKeepsTheRunningScene) {
  auto h = Start();
  h->RunFrame(1.0 / 60);
  std::ofstream(root_ / "scenes" / "Two.json")
      << R"({"objects": [{"name": "C", "behaviours": [{"type": "Nope"}]}]})";
  h->GetSceneManager().LoadScene("Two");
  h->RunFrame(1.0 / 60);
  EXPECT_EQ(h->ActiveScene().Name(), "One");
  EXPECT_NE(h->LastError().find("unknown behaviour type 'Nope'"), std::string::npos)
      << h->LastError();
  EXPECT_NE(h->GetLog().LastWarning().find("scene switch refused"), std::string::npos);
  h->GetSceneManager().LoadScene("Three");
  h->RunFrame(1.0 / 60);
  EXPECT_EQ(h->ActiveScene().Name(), "One");
  EXPECT_NE(h->LastError().find("no scene named 'Three'"), std::string::npos);
  h->GetSceneManager().LoadScene(7);
  h->RunFrame(1.0 / 60);
  EXPECT_NE(h->LastError().find("no scene at build index 7"), std::string::npos);
}

TEST_F(Frame, ABrokenSceneInTheBuildListStopsTheStart) {
  std::ofstream(root_ / "scenes" / "Two.json")
      << R"({"objects": [{"name": "C", "template": "../x.json"}]})";
  auto h = Make();
  std::string error;
  EXPECT_FALSE(h->Start(error));
  EXPECT_NE(error.find("Two.json: at /objects/0/template: path '../x.json' leaves content/"),
            std::string::npos)
      << error;
  EXPECT_TRUE(g_log.empty());  // nothing of the scenes ran
}

}  // namespace

namespace {

// The app's request for a file outside the build list: the scene is named after the file, has
// no build index, and a missing file keeps the running scene.
TEST_F(Frame, TheAppCanSwitchToAFileOutsideTheBuildList) {
  std::filesystem::create_directories(root_ / "elsewhere");
  std::ofstream(root_ / "elsewhere" / "Mine.json")
      << R"({"objects": [{"name": "M", "behaviours": [{"type": "Recorder", "fields": {"label": "m"}}]}]})";
  auto h = Start();
  h->GetSceneManager().LoadSceneFile((root_ / "elsewhere" / "Gone.json").string());
  h->RunFrame(1.0 / 60);
  EXPECT_EQ(h->ActiveScene().Name(), "One");
  EXPECT_NE(h->LastError().find("Gone.json: no such file"), std::string::npos) << h->LastError();

  h->GetSceneManager().LoadSceneFile((root_ / "elsewhere" / "Mine.json").string());
  h->RunFrame(1.0 / 60);
  EXPECT_EQ(h->GetSceneManager().ActiveSceneName(), "Mine");
  EXPECT_EQ(h->GetSceneManager().ActiveSceneIndex(), -1);
  // A restart by index reloads the same file.
  g_log.clear();
  h->GetSceneManager().LoadScene(-1);
  h->RunFrame(1.0 / 60);
  EXPECT_EQ(h->GetSceneManager().ActiveSceneName(), "Mine");
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "m create"), g_log.end());
}

// The hook runs once per frame after the input is in and before any frame step, so it sees the
// presses of that frame, the timeline's included.
TEST_F(Frame, TheAfterInputHookSeesTheFramesPresses) {
  auto h = Start();
  platform::InputTimeline timeline;
  std::string error;
  ASSERT_TRUE(platform::InputTimeline::Parse(
      R"({"events": [{"t": 0.03, "key": "f5", "action": "down"}]})", "t.json", timeline, error))
      << error;
  h->SetTimeline(&timeline);
  std::vector<std::string> seen;
  h->SetAfterInput([&] {
    seen.push_back(h->GetInput().KeyPressed("f5") ? "f5" : "-");
    g_log.push_back("hook");
  });
  for (int i = 0; i < 3; ++i)
    h->RunFrame(1.0 / 60);
  EXPECT_EQ(seen, (std::vector<std::string>{"-", "f5", "-"}));
  const auto hook = std::find(g_log.begin(), g_log.end(), "hook");
  const auto frame = std::find(g_log.begin(), g_log.end(), "a frame");
  EXPECT_LT(hook - g_log.begin(), frame - g_log.begin());
}

}  // namespace
