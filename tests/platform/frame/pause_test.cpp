// The host's pause: what a paused frame still does (input, clicks, the timeline, a scene switch)
// and what it does not (physics, frame steps, sequences, tweens, the clock).
#include <gtest/gtest.h>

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

// Offers pausing as a level's pause menu does, and counts the moments it meets; on its first
// frame it begins a sequence that counts 0.1 s waits and a tween that counts its updates.
class Pausable : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Pausable";
  static void Describe(platform::TypeBuilder<Pausable>& t) {
    t.Operation("Resume", &Pausable::Resume);
    t.Operation("Switch", &Pausable::Switch);
  }
  void OnEnable() override {
    Service<platform::PauseControl>().Offer("escape", [this](bool p) { heard.push_back(p); });
  }
  void OnDisable() override { Service<platform::PauseControl>().Withdraw(); }
  void OnPhysicsStep() override { ++physics; }
  void OnFrame() override {
    ++frames;
    if (frames > 1) return;
    platform::BeginSequence(*this, Ticks());
    Service<platform::Tweener>().Float(GetObject(), 0, 1, 100, [this](float) { ++tweens; });
  }
  void Resume() { Service<platform::PauseControl>().Resume(platform::PauseControl::Reason::kMenu); }
  void Switch() { Service<platform::SceneManager>().LoadScene("Plain"); }
  platform::Sequence Ticks() {
    while (true) {
      co_await platform::WaitSeconds{0.1f};
      ++ticks;
    }
  }

  int physics = 0, frames = 0, ticks = 0, tweens = 0;
  std::vector<bool> heard;
};

class Pause : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_ / "scenes");
    // A full-screen button resuming the game: clicks must still work while paused.
    std::ofstream(root_ / "scenes" / "Level.json") << R"({"objects": [
      {"name": "P", "behaviours": [{"type": "Pausable"}]},
      {"name": "Resume", "behaviours": [{"type": "Image"},
        {"type": "Button", "fields": {"onClick": "Pausable.Resume"}}]}]})";
    std::ofstream(root_ / "scenes" / "Plain.json") << R"({"objects": [{"name": "Empty"}]})";
    std::ofstream(root_ / "build.json")
        << R"({"scenes": ["scenes/Level.json", "scenes/Plain.json"]})";
  }
  void Start(const std::string& timeline = R"({"events": []})") {
    std::string error;
    ASSERT_TRUE(platform::InputTimeline::Parse(timeline, "test timeline", timeline_, error))
        << error;
    platform::HostConfig config;
    config.contentDir = root_;
    config.settingsFile = root_ / "settings.json";
    h_ = std::make_unique<platform::Host>(config);
    platform::RegisterHostBehaviours(h_->Types());
    h_->Types().Register<Pausable>();
    h_->GetLog().SetWarningOut({});
    h_->GetTrace().SetSink([this](const std::string& line) { trace_.push_back(line); });
    h_->SetTimeline(&timeline_);
    ASSERT_TRUE(h_->Start(error)) << error;
  }
  Pausable& P() { return *h_->ActiveScene().FindObject("P")->GetBehaviour<Pausable>(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i)
      h_->RunFrame(1.0 / 50);
  }
  struct Counts {
    int physics, frames, ticks, tweens;
    double now;
    bool operator==(const Counts&) const = default;
  };
  Counts Now() { return {P().physics, P().frames, P().ticks, P().tweens, h_->Clock().now}; }

  testsupport::TempDir dir_{"pause-test"};
  std::filesystem::path root_ = dir_.Path();
  platform::InputTimeline timeline_;
  std::unique_ptr<platform::Host> h_;
  std::vector<std::string> trace_;
};

TEST_F(Pause, APausedFrameRunsNoGameTimeAndResumingContinuesFromWhereItStood) {
  Start();
  Frames(25);  // half a second
  const Counts before = Now();
  EXPECT_EQ(before.physics, 25);
  EXPECT_EQ(before.ticks, 4);  // the first wait began on the first frame
  h_->GetPauseControl().Pause(platform::PauseControl::Reason::kMenu);
  EXPECT_TRUE(h_->GetPauseControl().Paused());
  EXPECT_EQ(P().heard, std::vector<bool>{true});
  Frames(100);
  EXPECT_EQ(Now(), before);
  EXPECT_DOUBLE_EQ(h_->Uptime(), 125 / 50.0);
  h_->GetPauseControl().Resume(platform::PauseControl::Reason::kMenu);
  Frames(25);
  // As if the paused frames had never been.
  EXPECT_EQ(P().physics, 50);
  EXPECT_EQ(P().frames, 50);
  EXPECT_EQ(P().ticks, 9);
  EXPECT_EQ(P().tweens, 50);
  EXPECT_DOUBLE_EQ(h_->Clock().now, 1.0);
  EXPECT_EQ(P().heard, (std::vector<bool>{true, false}));
}

TEST_F(Pause, TheKeyAFocusLossAndAClickWorkFromTheTimelineAndTakeEffectTheNextFrame) {
  // 1/50 s frames: the key at frame 10, the focus regained at 20 (no resume), the key again at
  // 30 (resumes), focus lost at 40 (pauses), a click on the button, released at 51 (resumes).
  Start(R"({"events": [
    {"t": 0.2, "key": "escape", "action": "down"}, {"t": 0.22, "key": "escape", "action": "up"},
    {"t": 0.4, "window": "focus-gained"}, {"t": 0.42, "window": "restored"},
    {"t": 0.6, "key": "escape", "action": "down"}, {"t": 0.62, "key": "escape", "action": "up"},
    {"t": 0.8, "window": "focus-lost"},
    {"t": 1.0, "pointer": "down", "x": 10, "y": 10}, {"t": 1.02, "pointer": "up"}]})");
  std::vector<int> frameCounts;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    frameCounts.push_back(P().frames);
  }
  // Frame 10 (index 9) still runs; 11 to 30 are paused; 31 to 40 run; 41 to 51 are paused.
  EXPECT_EQ(frameCounts[9], 10);
  EXPECT_EQ(frameCounts[10], 10);
  EXPECT_EQ(frameCounts[29], 10);
  EXPECT_EQ(frameCounts[30], 11);
  EXPECT_EQ(frameCounts[39], 20);
  EXPECT_EQ(frameCounts[50], 20);
  EXPECT_EQ(frameCounts[59], 29);
  std::vector<std::string> pauses;
  for (const std::string& line : trace_) {
    platform::Json e = platform::Json::parse(line);
    if (e["event"] == "pause")
      pauses.push_back((e["paused"] ? "pause " : "resume ") + e["reason"].get<std::string>());
    if (e["event"] == "window") pauses.push_back("window " + e["what"].get<std::string>());
  }
  EXPECT_EQ(pauses, (std::vector<std::string>{"pause key", "window focus-gained", "window restored",
                                              "resume key", "window focus-lost", "pause focus-lost",
                                              "resume menu"}));
}

TEST_F(Pause, OnlyAnOfferedPauseHappensAndASceneSwitchEndsIt) {
  Start();
  Frames(1);
  h_->GetPauseControl().Pause(platform::PauseControl::Reason::kFocusLost);
  ASSERT_TRUE(h_->GetPauseControl().Paused());
  // A scene switch asked for while paused still happens; the new scene runs unpaused, and with
  // no pause menu it cannot be paused.
  platform::CallBinding b;
  std::string error;
  ASSERT_TRUE(platform::CallBinding::Parse("Pausable.Switch", b, error, h_->Types())) << error;
  ASSERT_TRUE(b.Invoke(h_->ActiveScene(), error)) << error;
  Frames(1);
  EXPECT_EQ(h_->GetSceneManager().ActiveSceneName(), "Plain");
  EXPECT_FALSE(h_->GetPauseControl().Paused());
  EXPECT_FALSE(h_->GetPauseControl().Offered());
  const double now = h_->Clock().now;
  h_->GetPauseControl().OnWindowEvent(platform::WindowEvent::kMinimised);
  h_->GetPauseControl().Pause(platform::PauseControl::Reason::kMenu);
  EXPECT_FALSE(h_->GetPauseControl().Paused());
  Frames(1);
  EXPECT_GT(h_->Clock().now, now);
}

TEST(SoundSwitch, TracesEachChangeAndTellsItsListenerAtOnce) {
  platform::FrameClock clock;
  platform::Trace trace;
  trace.SetClock(&clock);
  std::vector<std::string> lines;
  trace.SetSink([&](const std::string& l) { lines.push_back(l); });
  platform::SoundSwitch sound(&trace);
  std::vector<bool> heard;
  sound.SetOn(true);  // no change: nothing said
  sound.SetListener([&](bool on) { heard.push_back(on); });
  sound.SetOn(false);
  sound.SetOn(false);
  sound.SetOn(true);
  EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(platform::Json::parse(lines[0])["on"], false);
  EXPECT_EQ(platform::Json::parse(lines[1])["on"], true);
}

}  // namespace
