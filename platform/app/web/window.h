#pragma once
// The game's window in a browser: the page's canvas (#canvas) with a WebGL2 context, multisampled
// where the browser offers it. The canvas is as many pixels as its CSS size times the device's
// pixel ratio, following resizes, turns of the phone and moves to another screen; a hidden page or
// one that lost the focus is the desktop window's lost focus, and nothing resumes by itself.
// Frames are shown when the browser's animation frame that drew them returns, so Swap waits for
// nothing.
//
// The input source (platform::web::EventSource) tells the window of the fullscreen keys, as SDL's
// queue does for the desktop window.
#include <string>
#include <vector>

#include "platform/app/window.h"

namespace platform::web {

class Window : public platform::Window {
 public:
  Window() = default;
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool Open(const WindowOptions& options, std::string& error) override;
  void Close() override;
  bool IsOpen() const override { return context_ != 0; }
  WindowEvents PollEvents() override;
  void DrawableSize(int& width, int& height) const override;
  void SetFullscreen(bool on) override;
  bool IsFullscreen() const override;
  bool HasVsync() const override { return true; }
  FrameLimits Limits() const override;
  void BeginFrame(int width, int height) override;
  void Swap() override {}
  // The browser's own screenshot is the picture: the game draws none of its own here.
  bool BeginPicture(int width, int height, std::string& error) override;
  bool ReadPicture(std::vector<uint8_t>& rgba) override;

  // From the input source: F11 or Alt+Enter was pressed.
  void NoteFullscreenKey() { pending_.toggleFullscreen = true; }
  // The canvas takes its CSS size times the pixel ratio (at open and at every poll).
  void FitCanvas();
  void NoteFocusLost(bool hidden);

 private:
  int context_ = 0;
  WindowEvents pending_;
  int width_ = 0, height_ = 0;
};

}  // namespace platform::web
