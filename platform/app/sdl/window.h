#pragma once
// The game's window on SDL2 with an OpenGL 4.3 core context where the driver has one (compute
// shaders), else 3.3 core (through libepoxy). The same class
// opens an offscreen context where there is no display (SDL's offscreen video driver on Mesa),
// which the screenshot command and the OpenGL tests use; drawing then goes to a framebuffer
// object of the caller's, read back with glReadPixels.
#include <cstdint>
#include <string>

#include "platform/app/screen.h"

struct SDL_Window;

namespace host::sdl {

// The largest frames a context draws, in pixels, as its driver reports them (0: not asked yet).
struct ContextLimits {
  int maxRenderbufferSize = 0;
  int maxViewportWidth = 0;
  int maxViewportHeight = 0;
};

// Why a width x height frame does not fit `limits` ("" when it does). Offscreen drawing goes into
// renderbuffers of that size, a window into its own framebuffer; both through the viewport.
std::string FrameSizeProblem(int width, int height, const ContextLimits& limits,
                             bool renderbuffers);

struct WindowOptions {
  std::string title = "Runner";
  int width = kGameScreen.width;
  int height = kGameScreen.height;
  bool offscreen = false;   // no display needed; nothing is shown
  bool fullscreen = false;  // desktop fullscreen
  bool resizable = true;
  bool vsync = true;  // where the driver offers it; the caller limits the frame rate otherwise
};

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens the window and makes its context current; false with the reason in `error`.
  bool Open(const WindowOptions& options, std::string& error);
  void Close();
  bool IsOpen() const { return window_ != nullptr; }
  bool IsOffscreen() const { return offscreen_; }

  // The drawable size in pixels (can differ from the window size on high-density screens).
  void DrawableSize(int& width, int& height) const;
  void SetFullscreen(bool on);
  bool IsFullscreen() const { return fullscreen_; }
  // Whether swaps wait for the display's refresh (false: the caller must limit the frame rate).
  bool HasVsync() const { return vsync_; }
  void Swap();
  SDL_Window* Handle() const { return window_; }
  // The OpenGL renderer's name ("llvmpipe (LLVM 15.0.6, 256 bits)" under Mesa).
  std::string GlRendererName() const;
  // What the open context can draw into; all 0 when no window is open.
  ContextLimits Limits() const;

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool offscreen_ = false;
  bool fullscreen_ = false;
  bool vsync_ = false;
  bool ownsVideo_ = false;
};

}  // namespace host::sdl
