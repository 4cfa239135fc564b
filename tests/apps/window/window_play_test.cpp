// The game in a real window: an X server of its own (Xvfb), the shipped binary, and pointer
// events from xdotool, as a player's mouse would send them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "platform/io/json_util.h"
#include "x_session.h"

namespace {

using platform::Json;
using namespace std::chrono_literals;
using xsession::Capture;

using WindowPlay = xsession::WindowTest;
using WindowEdit = xsession::WindowTest;

TEST_F(WindowPlay, APressStartsTheRunAndADragRightSteersRight) {
  const std::string dump = (dir_.Path() / "state.json").string();
  const std::string trace = (dir_.Path() / "trace.jsonl").string();
  ASSERT_TRUE(
      Start({"play", "--scene", "Level1", "--seconds", "7", "--dump-state", dump, "--trace", trace},
            "Runner"));
  const std::string xdo = x_->Xdo();
  std::this_thread::sleep_for(1s);  // the boot scene hands over to level 1
  ASSERT_FALSE(
      Capture(xdo + "mousemove --window " + window_ + " 270 700 mousedown 1; echo").empty());
  std::this_thread::sleep_for(400ms);
  for (int i = 0; i < 12; ++i) {
    (void)Capture(xdo + "mousemove_relative 10 0; echo");
    std::this_thread::sleep_for(40ms);
  }
  std::this_thread::sleep_for(300ms);
  (void)Capture(xdo + "mouseup 1; echo");

  ASSERT_EQ(program_->Wait(60s), 0) << dir_.Read("game.log");

  // The run started on the press...
  bool started = false;
  std::istringstream lines(dir_.Read("trace.jsonl"));
  for (std::string line; std::getline(lines, line);) {
    Json e = Json::parse(line);
    if (e.value("event", "") == "trigger" && e.value("name", "") == "Starting") started = true;
  }
  EXPECT_TRUE(started) << "no \"Starting\" trigger in the trace";
  // ...and the drag took the character to the right of the road's middle.
  Json state = Json::parse(dir_.Read("state.json"));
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
TEST_F(WindowEdit, TypedRoadsAndTheSaveControlWriteTheLevel) {
  const std::string level = (dir_.Path() / "mine.json").string();
  ASSERT_TRUE(
      Start({"edit", "--out", level, "--seconds", "6"}, "Runner level editor", "editor.log"));
  std::this_thread::sleep_for(500ms);
  for (const char* key : {"w", "d", "w"}) {
    (void)Capture(x_->Xdo() + "key --window " + window_ + " " + key + "; echo");
    // One road a frame: two taps inside one frame (a sanitizer build on a busy machine can take
    // well over 100 ms a frame) would make one road.
    std::this_thread::sleep_for(400ms);
  }
  // The Save control sits at the top right of the 1280x720 window.
  (void)Capture(x_->Xdo() + "mousemove --window " + window_ + " 1200 24 click 1; echo");
  ASSERT_EQ(program_->Wait(60s), 0) << dir_.Read("editor.log");
  ASSERT_TRUE(std::filesystem::exists(level)) << dir_.Read("editor.log");
  const Json saved = Json::parse(dir_.Read("mine.json"));
  ASSERT_EQ(saved["roads"].size(), 4u);  // the start-up road and the three typed
  EXPECT_EQ(saved["roads"][2]["direction"], "right");
  EXPECT_NE(dir_.Read("editor.log").find("Save writes " + level), std::string::npos);
}

// The wheel in build mode, as a mouse sends it: one notch steps one item, up (button 4) or down
// (button 5), wrapping at the ends; an item placed at each step gives a level of all five kinds.
TEST_F(WindowEdit, EachWheelNotchSelectsTheNextItemAndAllFiveArePlaced) {
  const std::string level = (dir_.Path() / "mine.json").string();
  ASSERT_TRUE(
      Start({"edit", "--out", level, "--seconds", "20"}, "Runner level editor", "editor.log"));
  std::this_thread::sleep_for(1s);
  const std::string xdo = x_->Xdo();
  (void)Capture(xdo + "key --window " + window_ + " Tab; echo");
  std::this_thread::sleep_for(1s);  // the build camera settles, even on a loaded machine
  // The placement tiles of the start-up road lie down the middle of the build-mode view, from
  // y = 290 to 543 at x = 621, 640 and 658; the far row, past the finish line, takes none.
  struct Step {
    const char* notches;  // wheel buttons before the click
    int x, y;
  };
  const Step steps[] = {
      {"", 621, 400}, {"4", 640, 400}, {"4", 658, 400}, {"5 5 5", 621, 482}, {"5", 640, 482},
  };
  for (const Step& s : steps) {
    (void)Capture(xdo + "mousemove --window " + window_ + " " + std::to_string(s.x) + " " +
                  std::to_string(s.y) + "; echo");
    std::istringstream notches(s.notches);
    for (std::string b; notches >> b;) {
      (void)Capture(xdo + "click " + b + "; echo");
      std::this_thread::sleep_for(400ms);  // one notch a frame, as a hand turns it
    }
    // The click in a frame of its own: a frame places before it selects.
    std::this_thread::sleep_for(400ms);
    (void)Capture(xdo + "click 1; echo");
    std::this_thread::sleep_for(500ms);
  }
  (void)Capture(xdo + "mousemove --window " + window_ + " 1200 24 click 1; echo");
  ASSERT_EQ(program_->Wait(60s), 0) << dir_.Read("editor.log");
  ASSERT_TRUE(std::filesystem::exists(level)) << dir_.Read("editor.log");
  const Json saved = Json::parse(dir_.Read("mine.json"));
  // Which kind went to which tile: forward through three, then back past the first to the last
  // and one more back.
  struct Kind {
    const char* templ;
    float x, z;
  };
  const Kind kinds[] = {{"templates/items/NaturalItem.json", -1.5f, 11.1f},
                        {"templates/items/HarmfulItem.json", 0, 11.1f},
                        {"templates/hazards/BlockObstacle.json", 1.5f, 11.1f},
                        {"templates/hazards/BreakableObstacle.json", -1.5f, 4.4f},
                        {"templates/items/SmogCloud.json", 0, 4.4f}};
  ASSERT_EQ(saved["items"].size(), 5u) << saved["items"].dump();
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.templ);
    const Json* list = nullptr;
    for (const Json& l : saved["items"])
      if (l["template"] == k.templ) list = &l;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ((*list)["positions"].size(), 1u);
    EXPECT_NEAR((*list)["positions"][0]["position"][0].get<double>(), k.x, 0.1);
    EXPECT_NEAR((*list)["positions"][0]["position"][2].get<double>(), k.z, 0.1);
  }
}

}  // namespace
