#include "platform/app/sdl/window.h"

#include "platform/app/sdl/bare_x11.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <string>

#include "platform/app/sdl/offscreen_target.h"

namespace platform::sdl {

Window::Window() = default;

Window::~Window() {
  Close();
}

bool Window::Open(const WindowOptions& options, std::string& error) {
  Close();
  // Where there is no display, SDL would quietly fall back to its offscreen driver anyway; asking
  // for it outright keeps a window test from drawing into someone's desktop.
  const char* driver = options.offscreen ? "offscreen" : nullptr;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    if (driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = std::string("cannot start SDL's video: ") + SDL_GetError();
      return false;
    }
  }
  // OpenGL stays loaded for the process's life: closing the last window would otherwise unload
  // the driver, and the next window (a test's, a second screenshot) would load it all again.
  static const bool pinned = SDL_GL_LoadLibrary(nullptr) == 0;
  (void)pinned;
  // With no display SDL quietly picks its offscreen driver, and a game would run unseen: that
  // is a mistake unless asked for (SDL_VIDEODRIVER set, or an offscreen window wanted).
  const char* current = SDL_GetCurrentVideoDriver();
  if (!options.offscreen && !SDL_getenv("SDL_VIDEODRIVER") && current &&
      (std::string(current) == "offscreen" || std::string(current) == "dummy")) {
    error = "no display to open a window on (DISPLAY is not set)";
    Close();
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.offscreen) flags |= SDL_WINDOW_HIDDEN;
  if (options.resizable && !options.offscreen) flags |= SDL_WINDOW_RESIZABLE;
  if (options.fullscreen && !options.offscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             options.width, options.height, flags);
  if (!window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    Close();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    // Compute shaders want 4.3 (asked for above); the game draws on 3.3 without them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    context_ = SDL_GL_CreateContext(window_);
  }
  if (!context_) {
    error = std::string("cannot make an OpenGL 3.3 core context: ") + SDL_GetError();
    Close();
    return false;
  }
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
  offscreen_ = options.offscreen;
  fullscreen_ = options.fullscreen && !options.offscreen;
  if (fullscreen_ && OnBareX11(window_)) {
    // Opened fullscreen where nothing makes it so: as SetFullscreen does it, by hand; leaving
    // it goes back to the size asked for, centred.
    windowedWidth_ = options.width;
    windowedHeight_ = options.height;
    windowedX_ = windowedY_ = SDL_WINDOWPOS_CENTERED;
    CoverDisplay(window_);
    coveredByHand_ = true;
  }
  vsync_ = !offscreen_ && options.vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (!vsync_) SDL_GL_SetSwapInterval(0);
  return true;
}

void Window::Close() {
  // What lives on the context goes before it.
  picture_.reset();
  if (inFlight_) glDeleteSync(static_cast<GLsync>(inFlight_));
  inFlight_ = nullptr;
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  pending_ = {};
  // The video subsystem stays up with the pinned driver (see Open).
}

bool Window::TakeEvent(const SDL_Event& e, WindowEvents& events) {
  switch (e.type) {
    case SDL_QUIT:
      events.quit = true;
      return true;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) events.resized = true;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) events.focusLost = true;
      if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) events.minimised = true;
      return true;
    case SDL_KEYDOWN:
      // The fullscreen keys are the window's, not the game's (their release goes on to it).
      if (!e.key.repeat && (e.key.keysym.sym == SDLK_F11 ||
                            (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))) {
        events.toggleFullscreen = true;
        return true;
      }
      return false;
    default:
      return false;
  }
}

void Window::ReadEvents() {
  if (!window_) return;
  int w = 0, h = 0, ww = 0, wh = 0;
  DrawableSize(w, h);
  SDL_GetWindowSize(window_, &ww, &wh);
  const float sx = ww > 0 ? float(w) / float(ww) : 1.0f;
  const float sy = wh > 0 ? float(h) / float(wh) : 1.0f;
  SDL_Event e;
  while (SDL_PollEvent(&e))
    if (!TakeEvent(e, pending_) && listener_) listener_->OnEvent(e, sx, sy, w, h);
}

WindowEvents Window::PollEvents() {
  ReadEvents();
  const WindowEvents events = pending_;
  pending_ = {};
  return events;
}

void Window::DrawableSize(int& width, int& height) const {
  width = height = 0;
  if (window_) SDL_GL_GetDrawableSize(window_, &width, &height);
}

void Window::SetFullscreen(bool on) {
  if (!window_ || offscreen_ || on == fullscreen_) return;
  if (on) {
    SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
  }
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  fullscreen_ = on;
  // With no window manager the request goes unanswered while SDL already reads the screen's
  // size: the window is put over the screen by hand, so it shows what is drawn for that size.
  if (on && OnBareX11(window_)) {
    CoverDisplay(window_);
    coveredByHand_ = true;
  }
  if (!on && coveredByHand_) {
    coveredByHand_ = false;
    SDL_SetWindowPosition(window_, windowedX_, windowedY_);
  }
  // Where nothing answers the switch (an X server with no window manager) SDL keeps the size it
  // asked for, and the drawable would read as the screen's ever after: giving the window its
  // own size back sets SDL's record straight, and changes nothing where the switch went through.
  if (!on && windowedWidth_ > 0 && windowedHeight_ > 0)
    SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
}

void Window::BeginFrame(int width, int height) {
  if (!context_) return;
  if (picture_) picture_->Bind();
  glViewport(0, 0, width, height);
}

void Window::Swap() {
  if (!window_) return;
  SDL_GL_SwapWindow(window_);
  // At most one frame in flight: a driver that neither blocks on the swap nor keeps up (a
  // software one on few cores) would otherwise queue frames, and their memory, without end.
  if (inFlight_) {
    glClientWaitSync(static_cast<GLsync>(inFlight_), GL_SYNC_FLUSH_COMMANDS_BIT,
                     GLuint64{1000000000});
    glDeleteSync(static_cast<GLsync>(inFlight_));
  }
  inFlight_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

bool Window::BeginPicture(int width, int height, std::string& error) {
  if (!context_) {
    error = "no window is open to draw a picture with";
    return false;
  }
  picture_ = std::make_unique<OffscreenTarget>();
  if (!picture_->Create(width, height, error, 4)) {
    picture_.reset();
    return false;
  }
  return true;
}

bool Window::ReadPicture(std::vector<uint8_t>& rgba) {
  if (!picture_) return false;
  picture_->Resolve();
  ReadPixels(picture_->Width(), picture_->Height(), rgba);
  return true;
}

FrameLimits Window::Limits() const {
  FrameLimits limits;
  if (!context_) return limits;
  GLint renderbuffer = 0, viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  limits.maxRenderbufferSize = renderbuffer;
  limits.maxViewportWidth = viewport[0];
  limits.maxViewportHeight = viewport[1];
  return limits;
}

std::string Window::GlRendererName() const {
  if (!context_) return {};
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name ? name : "";
}

}  // namespace platform::sdl
