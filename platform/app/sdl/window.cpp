#include "platform/app/sdl/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <string>

namespace host::sdl {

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
    ownsVideo_ = true;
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
  vsync_ = !offscreen_ && options.vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (!vsync_) SDL_GL_SetSwapInterval(0);
  return true;
}

void Window::Close() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  // The video subsystem stays up with the pinned driver (see Open).
  ownsVideo_ = false;
}

void Window::DrawableSize(int& width, int& height) const {
  width = height = 0;
  if (window_) SDL_GL_GetDrawableSize(window_, &width, &height);
}

void Window::SetFullscreen(bool on) {
  if (!window_ || offscreen_ || on == fullscreen_) return;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
    fullscreen_ = on;
}

void Window::Swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

ContextLimits Window::Limits() const {
  ContextLimits limits;
  if (!context_) return limits;
  GLint renderbuffer = 0, viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  limits.maxRenderbufferSize = renderbuffer;
  limits.maxViewportWidth = viewport[0];
  limits.maxViewportHeight = viewport[1];
  return limits;
}

std::string FrameSizeProblem(int width, int height, const ContextLimits& limits,
                             bool renderbuffers) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width > limits.maxViewportWidth || height > limits.maxViewportHeight)
    return "a " + size + " frame is more than this OpenGL context draws (its viewport is at most " +
           std::to_string(limits.maxViewportWidth) + "x" +
           std::to_string(limits.maxViewportHeight) + ")";
  if (renderbuffers && (width > limits.maxRenderbufferSize || height > limits.maxRenderbufferSize))
    return "a " + size +
           " frame is more than this OpenGL context draws offscreen (its renderbuffers are at " +
           "most " + std::to_string(limits.maxRenderbufferSize) + " pixels a side)";
  return {};
}

std::string Window::GlRendererName() const {
  if (!context_) return {};
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name ? name : "";
}

}  // namespace host::sdl
