#pragma once
// The game's window on SDL2 with an OpenGL 4.3 core context where the driver has one (compute
// shaders), else 3.3 core (through libepoxy). The same class opens an offscreen context where
// there is no display (SDL's offscreen video driver on Mesa), which the screenshot command and
// the OpenGL tests use; a picture is then drawn into a framebuffer of its own and read back.
//
// SDL has one queue for the window's events and the input's: whichever side reads it takes all
// that waits, the window keeping its own for PollEvents and handing the rest to its listener
// (the input source, platform::sdl::EventPump).
#include <memory>
#include <string>
#include <vector>

#include "platform/app/window.h"

struct SDL_Window;
union SDL_Event;

namespace platform::sdl {

class OffscreenTarget;

// Where the window hands the events that are not its own.
class EventListener {
 public:
  virtual ~EventListener() = default;
  // One event, with the scale from window to drawable pixels and the drawable size as they were
  // when the events began to be read.
  virtual void OnEvent(const SDL_Event& e, float scaleX, float scaleY, int width, int height) = 0;
};

class Window : public platform::Window {
 public:
  Window();
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool Open(const WindowOptions& options, std::string& error) override;
  void Close() override;
  bool IsOpen() const override { return window_ != nullptr; }
  bool IsOffscreen() const { return offscreen_; }

  WindowEvents PollEvents() override;
  // Whether an event is the window's own (closing, resizing, focus, minimising, the fullscreen
  // keys), noted in `events` when it is.
  static bool TakeEvent(const SDL_Event& e, WindowEvents& events);
  // Reads every waiting event: the window's own are kept for the next poll, the rest go to the
  // listener (dropped without one).
  void ReadEvents();
  void SetEventListener(EventListener* listener) { listener_ = listener; }

  void DrawableSize(int& width, int& height) const override;
  void SetFullscreen(bool on) override;
  bool IsFullscreen() const override { return fullscreen_; }
  bool HasVsync() const override { return vsync_; }
  FrameLimits Limits() const override;

  void BeginFrame(int width, int height) override;
  void Swap() override;
  bool BeginPicture(int width, int height, std::string& error) override;
  bool ReadPicture(std::vector<uint8_t>& rgba) override;

  // The OpenGL renderer's name ("llvmpipe (LLVM 15.0.6, 256 bits)" under Mesa).
  std::string GlRendererName() const;

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  void* inFlight_ = nullptr;  // the fence of the last frame swapped
  std::unique_ptr<OffscreenTarget> picture_;
  EventListener* listener_ = nullptr;
  WindowEvents pending_;
  bool offscreen_ = false;
  bool fullscreen_ = false;
  int windowedWidth_ = 0, windowedHeight_ = 0;  // the size before fullscreen, to go back to
  int windowedX_ = 0, windowedY_ = 0;           // and where it stood
  bool coveredByHand_ = false;                  // fullscreen on an X server with no manager
  bool vsync_ = false;
};

}  // namespace platform::sdl
