// The game in a real window: an X server of its own (Xvfb), the shipped binary, and pointer
// events from xdotool, as a player's mouse would send them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "platform/io/json_util.h"
#include "support/temp_dir.h"
#include "x_session.h"

namespace {

using host::Json;
using namespace std::chrono_literals;
using xsession::Capture;
using xsession::Child;
using xsession::OnPath;
using xsession::XSession;

TEST(WindowPlay, APressStartsTheRunAndADragRightSteersRight) {
  if (!OnPath("Xvfb") || !OnPath("xdotool"))
    GTEST_SKIP() << "needs Xvfb and xdotool (scripts/packages.txt installs them)";
  testsupport::TempDir dir("window-play");
  XSession x(dir);
  ASSERT_TRUE(x.Ready()) << "Xvfb did not start";

  const std::string dump = (dir.Path() / "state.json").string();
  const std::string trace = (dir.Path() / "trace.jsonl").string();
  Child game({RUNNER_BINARY, "play", "--scene", "Level1", "--seconds", "7", "--settings",
              (dir.Path() / "settings.json").string(), "--dump-state", dump, "--trace", trace},
             {x.DisplayEnv(), "SDL_AUDIODRIVER=dummy"}, (dir.Path() / "game.log").string());
  ASSERT_TRUE(game.Started());

  const std::string xdo = x.Xdo();
  const std::string window = x.FindWindow("Runner");
  ASSERT_FALSE(window.empty()) << "no window titled Runner appeared:\n" << dir.Read("game.log");
  std::this_thread::sleep_for(1s);  // the boot scene hands over to level 1
  ASSERT_FALSE(
      Capture(xdo + "mousemove --window " + window + " 270 700 mousedown 1; echo").empty());
  std::this_thread::sleep_for(400ms);
  for (int i = 0; i < 12; ++i) {
    (void)Capture(xdo + "mousemove_relative 10 0; echo");
    std::this_thread::sleep_for(40ms);
  }
  std::this_thread::sleep_for(300ms);
  (void)Capture(xdo + "mouseup 1; echo");

  ASSERT_EQ(game.Wait(60s), 0) << dir.Read("game.log");

  // The run started on the press...
  bool started = false;
  std::istringstream lines(dir.Read("trace.jsonl"));
  for (std::string line; std::getline(lines, line);) {
    Json e = Json::parse(line);
    if (e.value("event", "") == "trigger" && e.value("name", "") == "Starting") started = true;
  }
  EXPECT_TRUE(started) << "no \"Starting\" trigger in the trace";
  // ...and the drag took the character to the right of the road's middle.
  Json state = Json::parse(dir.Read("state.json"));
  bool found = false;
  for (const Json& o : state["objects"]) {
    if (o["path"] != "PlayerRoot/Player") continue;
    found = true;
    EXPECT_GT(o["localPosition"][0].get<double>(), 0.3) << o["localPosition"].dump();
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(state["scene"], "Level1");
}

// The editor as a designer meets it: roads typed on the keyboard, the on-screen Save control
// clicked, and the level file written where --out says.
TEST(WindowEdit, TypedRoadsAndTheSaveControlWriteTheLevel) {
  if (!OnPath("Xvfb") || !OnPath("xdotool"))
    GTEST_SKIP() << "needs Xvfb and xdotool (scripts/packages.txt installs them)";
  testsupport::TempDir dir("window-edit");
  XSession x(dir);
  ASSERT_TRUE(x.Ready()) << "Xvfb did not start";
  const std::string level = (dir.Path() / "mine.json").string();
  Child editor({RUNNER_BINARY, "edit", "--out", level, "--seconds", "6", "--settings",
                (dir.Path() / "settings.json").string()},
               {x.DisplayEnv(), "SDL_AUDIODRIVER=dummy"}, (dir.Path() / "editor.log").string());
  ASSERT_TRUE(editor.Started());
  const std::string window = x.FindWindow("Runner level editor");
  ASSERT_FALSE(window.empty()) << "no editor window appeared:\n" << dir.Read("editor.log");
  std::this_thread::sleep_for(500ms);
  for (const char* key : {"w", "d", "w"}) {
    (void)Capture(x.Xdo() + "key --window " + window + " " + key + "; echo");
    // One road a frame: two taps inside one frame (a sanitizer build on a busy machine can take
    // well over 100 ms a frame) would make one road.
    std::this_thread::sleep_for(400ms);
  }
  // The Save control sits at the top right of the 1280x720 window.
  (void)Capture(x.Xdo() + "mousemove --window " + window + " 1200 24 click 1; echo");
  ASSERT_EQ(editor.Wait(60s), 0) << dir.Read("editor.log");
  ASSERT_TRUE(std::filesystem::exists(level)) << dir.Read("editor.log");
  const Json saved = Json::parse(dir.Read("mine.json"));
  ASSERT_EQ(saved["roads"].size(), 4u);  // the start-up road and the three typed
  EXPECT_EQ(saved["roads"][2]["direction"], "right");
  EXPECT_NE(dir.Read("editor.log").find("Save writes " + level), std::string::npos);
}

}  // namespace
