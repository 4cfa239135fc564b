// The window's loop and the screenshot on headless backends: what a window run does with its
// window, input, renderers, compute device and sound, with no display.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <memory>
#include <sstream>
#include <string>

#include "apps/runner/backends.h"
#include "apps/runner/window_app.h"
#include "game/register.h"
#include "platform/frame/host.h"
#include "support/temp_dir.h"

namespace {

// The sound as the loop opens it, owned by the loop: it hands on to a recording output the test
// keeps past the run, and counts the clips forgotten.
class KeptAudio : public platform::AudioOutput {
 public:
  KeptAudio(platform::RecordingAudioOutput& kept, int& forgets)
      : kept_(&kept), forgets_(&forgets) {}
  void PlayOneShot(const platform::AudioSource& source, const platform::AudioClip& clip,
                   float volume) override {
    kept_->PlayOneShot(source, clip, volume);
  }
  void SetMuted(bool muted) override { kept_->SetMuted(muted); }
  void ForgetClips() override { ++*forgets_; }

 private:
  platform::RecordingAudioOutput* kept_;
  int* forgets_;
};

// Headless backends, and what each of them was asked.
struct Headless {
  explicit Headless(platform::Host& h, platform::ScreenSize drawable = {320, 480}) {
    auto w = std::make_unique<platform::NullWindow>(drawable);
    auto in = std::make_unique<platform::ScriptedInputSource>(h.GetInput());
    auto s = std::make_unique<platform::CountingSceneRenderer>();
    auto u = std::make_unique<platform::CountingUiRenderer>();
    window = w.get();
    input = in.get();
    scene = s.get();
    ui = u.get();
    backends.window = std::move(w);
    backends.input = std::move(in);
    backends.scene = std::move(s);
    backends.ui = std::move(u);
  }
  // Sound on a recording output.
  void WithSound() {
    backends.openAudio = [this](std::string&,
                                std::string&) -> std::unique_ptr<platform::AudioOutput> {
      ++audioOpens;
      return std::make_unique<KeptAudio>(audio, clipForgets);
    };
  }
  runner::WindowBackends backends;
  platform::NullWindow* window;
  platform::ScriptedInputSource* input;
  platform::CountingSceneRenderer* scene;
  platform::CountingUiRenderer* ui;
  platform::RecordingAudioOutput audio;
  int audioOpens = 0, clipForgets = 0;
};

class WindowLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::HostConfig config;
    config.contentDir = RUNNER_CONTENT_DIR;
    config.settingsFile = dir_.Path() / "settings.json";
    config.startScene = "Level1";
    config.checkAllScenes = false;
    host_ = std::make_unique<platform::Host>(config);
    game::RegisterBehaviours(host_->Types());
    host_->GetLog().SetDebugOut({});
    std::string error;
    ASSERT_TRUE(host_->Start(error)) << error;
    options_.contentDir = RUNNER_CONTENT_DIR;
  }
  int Play(Headless& b) { return runner::PlayInWindow(*host_, b.backends, options_, out_, err_); }

  testsupport::TempDir dir_{"window-loop"};
  std::unique_ptr<platform::Host> host_;
  runner::WindowPlayOptions options_;
  std::ostringstream out_, err_;
};

// Every frame pumps the input, polls the window, runs the game and is drawn, interface over
// world, at the drawable size, then swapped; closing the window ends the run before another.
TEST_F(WindowLoop, EachFrameIsPumpedPolledRunDrawnAndSwappedUntilTheWindowCloses) {
  Headless b(*host_);
  for (int i = 0; i < 3; ++i)
    b.window->Post({});
  b.window->Post({.quit = true});
  options_.title = "Runner level editor";
  options_.width = 1280;
  options_.height = 720;
  ASSERT_EQ(Play(b), 0) << err_.str();
  EXPECT_EQ(b.window->Options().title, "Runner level editor");
  EXPECT_EQ(b.window->Options().width, 1280);
  EXPECT_EQ(b.scene->ContentDir(), RUNNER_CONTENT_DIR);
  EXPECT_EQ(b.input->Pumps(), 4);
  EXPECT_EQ(b.window->Polls(), 4);
  EXPECT_EQ(b.window->FramesBegun(), 3);
  EXPECT_EQ(b.window->Swaps(), 3);
  EXPECT_EQ(b.scene->Frames(), 3);
  EXPECT_EQ(b.ui->Frames(), 3);
  EXPECT_EQ(b.scene->LastWidth(), 320);
  EXPECT_EQ(b.ui->LastHeight(), 480);
  EXPECT_GT(b.scene->LastStats().drawCalls, 10) << "the level through its camera";
  EXPECT_GT(b.ui->LastWidgets(), 0) << "the level's interface";
  EXPECT_EQ(host_->GetInput().ScreenWidth(), 320) << "the input's screen is the drawable";
  EXPECT_GT(host_->Uptime(), 0);
  EXPECT_EQ(err_.str(), "");
}

// Losing the focus pauses the level; the fullscreen keys toggle it; a scene switch drops the
// renderer's meshes and the sound's clips; --seconds ends the run.
TEST_F(WindowLoop, TheWindowsEventsPauseToggleFullscreenAndAScenesSwitchForgetsMeshes) {
  Headless b(*host_);
  b.WithSound();
  b.window->Post({.toggleFullscreen = true});
  b.window->Post({});
  b.window->Post({.focusLost = true});
  int frames = 0;
  options_.beforeFrame = [&] {
    if (++frames == 1) host_->GetSceneManager().LoadScene("Level2");
  };
  options_.seconds = 0.2;
  ASSERT_EQ(Play(b), 0) << err_.str();
  EXPECT_TRUE(b.window->IsFullscreen());
  EXPECT_TRUE(host_->GetPauseControl().Paused());
  EXPECT_EQ(b.scene->Forgets(), 1);
  EXPECT_EQ(b.clipForgets, 1);
  EXPECT_GE(host_->Uptime(), 0.2);
  EXPECT_EQ(b.window->Swaps(), frames) << "the last frame is drawn too";
  EXPECT_EQ(b.audioOpens, 1);
  EXPECT_FALSE(b.audio.Muted());
}

TEST_F(WindowLoop, MuteKeepsTheSoundSilentAndAStopRequestEndsTheRun) {
  Headless b(*host_);
  b.WithSound();
  options_.mute = true;
  int polls = 0;
  options_.stopRequested = [&] { return ++polls > 2; };
  ASSERT_EQ(Play(b), 0) << err_.str();
  EXPECT_EQ(b.audioOpens, 1);
  EXPECT_TRUE(b.audio.Muted());
  EXPECT_EQ(b.window->Swaps(), 2);
}

// What cannot start says why: bad content is exit 2, the driver's own failure exit 1, and a
// drawable the context cannot draw exit 2 naming where the size came from.
TEST_F(WindowLoop, WhatCannotStartSaysWhyWithItsExitCode) {
  {
    Headless b(*host_);
    b.scene->FailInit("content/shaders/toon.frag: it is empty", true);
    EXPECT_EQ(Play(b), 2);
    EXPECT_EQ(err_.str(), "runner: content/shaders/toon.frag: it is empty\n");
    EXPECT_EQ(b.window->Swaps(), 0);
  }
  {
    err_.str("");
    Headless b(*host_);
    b.ui->FailInit("the interface's shader does not link", false);
    EXPECT_EQ(Play(b), 1);
    EXPECT_EQ(err_.str(), "runner: the interface's shader does not link\n");
  }
  {
    err_.str("");
    Headless b(*host_, {2000, 480});
    b.window->SetLimits(
        {.maxRenderbufferSize = 1024, .maxViewportWidth = 1024, .maxViewportHeight = 1024});
    options_.sizeName = "--size 2000x480";
    EXPECT_EQ(Play(b), 2);
    EXPECT_NE(err_.str().find("runner: --size 2000x480: a 2000x480 frame is more than this"),
              std::string::npos)
        << err_.str();
    EXPECT_EQ(b.scene->Frames(), 0);
  }
}

// A screenshot begins its picture before the run, draws the frame once and writes it; its draw
// calls are the world's and the interface's.
TEST_F(WindowLoop, AScreenshotDrawsOneFrameIntoItsPictureAfterTheRun) {
  Headless b(*host_);
  runner::ScreenshotOptions o;
  o.width = 90;
  o.height = 160;
  o.contentDir = RUNNER_CONTENT_DIR;
  o.out = dir_.Path() / "shot.png";
  bool pictureReady = false;
  o.runUntilShot = [&] {
    pictureReady = b.window->Picture().width == 90;
    host_->RunFrame(1.0 / 60);
  };
  ASSERT_EQ(runner::RenderScreenshot(*host_, b.backends, o, out_, err_), 0) << err_.str();
  EXPECT_TRUE(pictureReady);
  EXPECT_TRUE(b.window->Options().offscreen);
  EXPECT_EQ(b.scene->Frames(), 1);
  EXPECT_EQ(b.window->LastFrame().height, 160);
  EXPECT_EQ(b.window->Swaps(), 0);
  const int calls = b.scene->LastStats().drawCalls + b.ui->LastDrawCalls();
  EXPECT_EQ(out_.str(),
            "screenshot " + o.out.string() + " 90x160 draw calls " + std::to_string(calls) + "\n");
  int w = 0, h = 0, n = 0;
  unsigned char* png = stbi_load(o.out.c_str(), &w, &h, &n, 4);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(w, 90);
  EXPECT_EQ(png[3], 255) << "opaque";
  stbi_image_free(png);

  // Past what the context draws offscreen: said before the run, nothing written.
  Headless small(*host_);
  small.window->SetLimits(
      {.maxRenderbufferSize = 64, .maxViewportWidth = 4096, .maxViewportHeight = 4096});
  o.out = dir_.Path() / "none.png";
  o.sizeName = "the screen";
  err_.str("");
  EXPECT_EQ(runner::RenderScreenshot(*host_, small.backends, o, out_, err_), 2);
  EXPECT_NE(err_.str().find("renderbuffers are at most 64 pixels a side"), std::string::npos)
      << err_.str();
  EXPECT_EQ(small.scene->Frames(), 0);
  EXPECT_FALSE(std::filesystem::exists(o.out));
}

}  // namespace
