// The pause button in a real window: Xvfb, the shipped binary and xdotool's clicks, after the
// window was resized while the level ran.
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

using WindowPause = xsession::WindowTest;

TEST_F(WindowPause, AResizedWindowKeepsRunningAndItsPauseButtonPausesTheGame) {
  ASSERT_TRUE(Start(
      {"play", "--scene", "Level1", "--seconds", "6", "--dump-state",
       (dir_.Path() / "state.json").string(), "--trace", (dir_.Path() / "trace.jsonl").string()},
      "Runner"));
  const std::string xdo = x_->Xdo();
  std::this_thread::sleep_for(1s);
  (void)Capture(xdo + "mousemove --window " + window_ + " 270 800 click 1; echo");
  std::this_thread::sleep_for(300ms);
  // A wider window: the pause button hangs under the balance bar's right end, 85% across and
  // 6% down, plus its pixel offsets.
  const int w = 720, h = 900;
  (void)Capture(xdo + "windowsize --sync " + window_ + " " + std::to_string(w) + " " +
                std::to_string(h) + "; echo");
  std::this_thread::sleep_for(700ms);
  const int bx = int(0.85 * w) - 26, by = int(0.06 * h) + 62;
  (void)Capture(xdo + "mousemove --window " + window_ + " " + std::to_string(bx) + " " +
                std::to_string(by) + " click 1; echo");

  ASSERT_EQ(program_->Wait(60s), 0) << dir_.Read("game.log");
  std::vector<std::string> pauses;
  double startedAt = -1, pausedAt = -1;
  std::istringstream lines(dir_.Read("trace.jsonl"));
  for (std::string line; std::getline(lines, line);) {
    Json e = Json::parse(line);
    if (e.value("event", "") == "trigger" && e.value("name", "") == "Starting" && startedAt < 0)
      startedAt = e["time"].get<double>();
    if (e.value("event", "") == "pause") {
      pauses.push_back((e["paused"] ? "pause " : "resume ") + e["reason"].get<std::string>());
      pausedAt = e["time"].get<double>();
    }
  }
  ASSERT_GE(startedAt, 0) << "no \"Starting\" trigger in the trace";
  ASSERT_EQ(pauses, std::vector<std::string>{"pause menu"}) << dir_.Read("game.log");
  Json state = Json::parse(dir_.Read("state.json"));
  EXPECT_EQ(state["scene"], "Level1");
  // The game's clock ran on from the press through the resize, then stood still from the click
  // to the end of the six seconds of frames the window ran. (Game time, not the wall clock: a
  // sanitizer build on a busy machine runs its frames slower.)
  EXPECT_GT(pausedAt, startedAt);
  EXPECT_LT(pausedAt, 5.0);
  EXPECT_DOUBLE_EQ(state["time"].get<double>(), pausedAt);
  for (const Json& o : state["objects"])
    if (o["path"] == "Canvas/PausePanel") {
      EXPECT_EQ(o["active"], true);
    }
}

}  // namespace
