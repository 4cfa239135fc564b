#pragma once
// The window side of `runner`: playing in a window with sound, and rendering a screenshot with no
// display. Only built with the window backends; runner_app.cpp calls it through these two.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

namespace host {
class Host;
}

namespace runner {

struct WindowPlayOptions {
  int width = 540;  // portrait, as on a phone
  int height = 960;
  bool fullscreen = false;
  bool mute = false;
  std::string title = "Runner";
  // Said after the reason when no window opens.
  std::string noWindowHint = "use --headless where there is no display";
  double seconds = -1;  // stop after this many seconds of frames; -1: until the window closes
  std::filesystem::path contentDir;
  // Called before every frame (the demo mode steers here); may be empty.
  std::function<void()> beforeFrame;
  // Polled between frames: true ends the run (Ctrl-C).
  std::function<bool()> stopRequested;
};

// Plays in a window until it is closed (or `seconds` of game time). 0, or 1 with the reason on
// `err` when the window, renderer or interface cannot start.
int PlayInWindow(host::Host& host, const WindowPlayOptions& options, std::ostream& out,
                 std::ostream& err);

struct ScreenshotOptions {
  int width = 540;
  int height = 960;
  std::filesystem::path contentDir;
  std::filesystem::path out;
};

// Renders the host's active scene as it stands, offscreen, into a PNG. Prints the frame's draw
// calls on `out`. 0, or 1 with the reason on `err`.
int RenderScreenshot(host::Host& host, const ScreenshotOptions& options, std::ostream& out,
                     std::ostream& err);

}  // namespace runner
