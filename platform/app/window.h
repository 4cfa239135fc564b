#pragma once
// The window as the game's loop sees it, whatever shows it: what its events said, its drawable
// size, fullscreen, and the frame the renderers draw into, shown by a swap or read back as a
// picture. Implementations: platform::sdl::Window (platform/app/sdl: SDL2 with an OpenGL context,
// offscreen too) and NullWindow here, headless, for tests.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/app/screen.h"

namespace platform {

struct WindowOptions {
  std::string title = "Runner";
  int width = kGameScreen.width;
  int height = kGameScreen.height;
  bool offscreen = false;   // no display needed; nothing is shown
  bool fullscreen = false;  // desktop fullscreen
  bool resizable = true;
  bool vsync = true;  // where the driver offers it; the caller limits the frame rate otherwise
};

// What the window's events said since the last poll.
struct WindowEvents {
  bool quit = false;              // the window was closed (or the process asked to stop)
  bool resized = false;           // the drawable size changed
  bool toggleFullscreen = false;  // F11 or Alt+Enter
  bool focusLost = false;         // the window lost the keyboard focus
  bool minimised = false;         // the window was minimised
};

// The largest frames a window's context draws, in pixels, as its driver reports them (0: not
// asked yet).
struct FrameLimits {
  int maxRenderbufferSize = 0;
  int maxViewportWidth = 0;
  int maxViewportHeight = 0;
};

// Why a width x height frame does not fit `limits` ("" when it does). A picture is drawn into
// renderbuffers of that size, a window into its own framebuffer; both through the viewport.
std::string FrameSizeProblem(int width, int height, const FrameLimits& limits, bool renderbuffers);

class Window {
 public:
  virtual ~Window() = default;

  // Opens the window, its context current; false with the reason in `error`.
  virtual bool Open(const WindowOptions& options, std::string& error) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // What happened to the window since the last poll.
  virtual WindowEvents PollEvents() = 0;
  // The drawable size in pixels (can differ from the window size on high-density screens).
  virtual void DrawableSize(int& width, int& height) const = 0;
  virtual void SetFullscreen(bool on) = 0;
  virtual bool IsFullscreen() const = 0;
  // Whether swaps wait for the display's refresh (false: the caller must limit the frame rate).
  virtual bool HasVsync() const = 0;
  // What the open context can draw into; all 0 when no window is open.
  virtual FrameLimits Limits() const = 0;

  // The renderers draw the next frame, width x height, into the picture once one is begun, else
  // into the window.
  virtual void BeginFrame(int width, int height) = 0;
  // Shows the frame drawn, with at most one frame in flight.
  virtual void Swap() = 0;
  // Frames go into a picture of their own of that size from now on (multisampled), not the
  // window; false with the reason.
  virtual bool BeginPicture(int width, int height, std::string& error) = 0;
  // The picture as drawn: RGBA rows, top row first. False when no picture was begun.
  virtual bool ReadPicture(std::vector<uint8_t>& rgba) = 0;
};

// Headless: a window that shows nothing, of a fixed drawable size, handing out the events a test
// posts, one poll at a time. It counts what it was asked: frames begun (and their size), swaps,
// pictures. A picture reads back all 0: nothing draws into it.
class NullWindow : public Window {
 public:
  explicit NullWindow(ScreenSize drawable = kGameScreen) : drawable_(drawable) {}

  // What the next poll that has no earlier posting left returns.
  void Post(const WindowEvents& events) { posted_.push_back(events); }
  // Every large frame fits unless a test says otherwise.
  void SetLimits(const FrameLimits& limits) { limits_ = limits; }
  void SetVsync(bool on) { vsync_ = on; }

  const WindowOptions& Options() const { return options_; }  // as last opened
  int Opens() const { return opens_; }
  int Polls() const { return polls_; }
  int FramesBegun() const { return frames_; }
  ScreenSize LastFrame() const { return lastFrame_; }
  int Swaps() const { return swaps_; }
  ScreenSize Picture() const { return picture_; }  // 0 x 0: none begun

  bool Open(const WindowOptions& options, std::string& error) override;
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  WindowEvents PollEvents() override;
  void DrawableSize(int& width, int& height) const override;
  void SetFullscreen(bool on) override;
  bool IsFullscreen() const override { return fullscreen_; }
  bool HasVsync() const override { return vsync_; }
  FrameLimits Limits() const override { return open_ ? limits_ : FrameLimits{}; }
  void BeginFrame(int width, int height) override;
  void Swap() override { swaps_ += open_ ? 1 : 0; }
  bool BeginPicture(int width, int height, std::string& error) override;
  bool ReadPicture(std::vector<uint8_t>& rgba) override;

 private:
  ScreenSize drawable_;
  WindowOptions options_;
  FrameLimits limits_{16384, 16384, 16384};
  std::vector<WindowEvents> posted_;
  size_t nextPosted_ = 0;
  bool open_ = false, fullscreen_ = false, vsync_ = false;
  int opens_ = 0, polls_ = 0, frames_ = 0, swaps_ = 0;
  ScreenSize lastFrame_, picture_;
};

}  // namespace platform
