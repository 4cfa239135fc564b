// The game's drawing follows its window: after a resize and after fullscreen and back, the pause
// button is where the window shows it, found by its pixels, and a click there pauses the game.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/io/json_util.h"
#include "x_session.h"

namespace {

using platform::Json;
using namespace std::chrono_literals;
using xsession::Capture;
using xsession::Picture;

struct Box {
  int x0, y0, x1, y1;  // inclusive
  int Width() const { return x1 - x0 + 1; }
  int Height() const { return y1 - y0 + 1; }
};

bool White(uint32_t c) {
  return (c >> 16 & 0xff) > 235 && (c >> 8 & 0xff) > 235 && (c & 0xff) > 235;
}

// The pause button's mark: two white upright bars side by side, of one size, about three and a
// half times as tall as wide, a bar's width or less apart. Its centre, or none.
std::optional<std::pair<int, int>> FindPauseMark(const Picture& pic) {
  std::vector<Box> bars;
  std::vector<uint8_t> seen(pic.pixels.size(), 0);
  std::vector<std::pair<int, int>> stack;
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      const size_t i = size_t(y) * size_t(pic.width) + size_t(x);
      if (seen[i] || !White(pic.pixels[i])) continue;
      Box b{x, y, x, y};
      size_t count = 0;
      stack.assign(1, {x, y});
      seen[i] = 1;
      while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        ++count;
        b = {std::min(b.x0, px), std::min(b.y0, py), std::max(b.x1, px), std::max(b.y1, py)};
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int nx = px + dx, ny = py + dy;
          if (nx < 0 || ny < 0 || nx >= pic.width || ny >= pic.height) continue;
          const size_t j = size_t(ny) * size_t(pic.width) + size_t(nx);
          if (!seen[j] && White(pic.pixels[j])) {
            seen[j] = 1;
            stack.push_back({nx, ny});
          }
        }
      }
      // A filled upright rectangle.
      const double ratio = double(b.Height()) / b.Width();
      if (b.Width() >= 3 && ratio > 2.5 && ratio < 5 &&
          count >= size_t(0.9 * b.Width() * b.Height()))
        bars.push_back(b);
    }
  for (const Box& l : bars)
    for (const Box& r : bars) {
      const int gap = r.x0 - l.x1 - 1;
      if (gap <= 0 || gap > l.Width() + 2 || std::abs(l.y0 - r.y0) > 1 ||
          std::abs(l.Height() - r.Height()) > 1 || std::abs(l.Width() - r.Width()) > 1)
        continue;
      return std::pair{(l.x0 + r.x1) / 2, (l.y0 + l.y1) / 2};
    }
  return std::nullopt;
}

class WindowSize : public xsession::WindowTest {
 protected:
  // Finds the pause mark in what the window shows and clicks it; the run's trace then holds
  // exactly one pause, from the menu.
  void ClickThePauseMarkAndSeeThePause(int width, int height) {
    const Picture pic = xsession::Grab(x_->DisplayEnv(), window_, dir_.Path() / "window.xwd");
    ASSERT_EQ(pic.width, width) << "the window's size";
    ASSERT_EQ(pic.height, height);
    const auto mark = FindPauseMark(pic);
    ASSERT_TRUE(mark) << "no pause button in the " << width << "x" << height << " window";
    // Where the layout puts it for this size: under the bar's right end.
    EXPECT_NEAR(mark->first, 0.85 * width - 26, 3);
    EXPECT_NEAR(mark->second, 0.06 * height + 62, 3);
    (void)Capture(x_->Xdo() + "mousemove --window " + window_ + " " + std::to_string(mark->first) +
                  " " + std::to_string(mark->second) + " click 1; echo");
    ASSERT_EQ(program_->Wait(60s), 0) << dir_.Read("game.log");
    std::vector<std::string> pauses;
    std::istringstream lines(dir_.Read("trace.jsonl"));
    for (std::string line; std::getline(lines, line);) {
      const Json e = Json::parse(line);
      if (e.value("event", "") == "pause")
        pauses.push_back((e["paused"] ? "pause " : "resume ") + e["reason"].get<std::string>());
    }
    EXPECT_EQ(pauses, std::vector<std::string>{"pause menu"});
  }
  void StartLevel(const std::string& size) {
    ASSERT_TRUE(Start({"play", "--scene", "Level1", "--size", size, "--seconds", "7", "--trace",
                       (dir_.Path() / "trace.jsonl").string()},
                      "Runner"));
    std::this_thread::sleep_for(1500ms);
  }
};

TEST_F(WindowSize, FullscreenAndBackDrawsForTheWindowAgain) {
  StartLevel("400x700");
  for (int i = 0; i < 2; ++i) {
    (void)Capture(x_->Xdo() + "key --window " + window_ + " F11; echo");
    std::this_thread::sleep_for(800ms);
  }
  ClickThePauseMarkAndSeeThePause(400, 700);
}

// Xvfb runs no window manager, which is what would make a fullscreen window cover the screen:
// the window does it itself, so what it shows is what is drawn for the screen's size.
TEST_F(WindowSize, FullscreenWithNoWindowManagerCoversTheScreenAndDrawsForIt) {
  StartLevel("400x700");
  (void)Capture(x_->Xdo() + "key --window " + window_ + " F11; echo");
  std::this_thread::sleep_for(800ms);
  ClickThePauseMarkAndSeeThePause(1400, 1200);
}

TEST_F(WindowSize, AResizedWindowIsDrawnAtItsNewSize) {
  StartLevel("400x700");
  (void)Capture(x_->Xdo() + "windowsize --sync " + window_ + " 600 820; echo");
  std::this_thread::sleep_for(800ms);
  ClickThePauseMarkAndSeeThePause(600, 820);
}

}  // namespace
