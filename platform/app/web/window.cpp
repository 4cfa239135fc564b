/*
 * Ties the game's window to the browser page: it creates the WebGL2 context on the canvas, keeps
 * the canvas's pixel size in step with the page, and gathers what happened for the loop to
 * collect. Open must succeed first, since drawing, limits and fullscreen do nothing without a
 * context. Browser callbacks and FitCanvas both write into pending_, which PollEvents hands over
 * and clears once a frame. Pictures are refused here.
 */
#include "platform/app/web/window.h"

#include <GLES3/gl3.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace platform::web {
namespace {

constexpr const char* kCanvas = "#canvas";

// Only hiding is noted; when the page shows again nothing is recorded. EM_FALSE leaves the event
// unconsumed, so the page's default handling goes on.
EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* window) {
  if (e->hidden) static_cast<Window*>(window)->NoteFocusLost(true);
  return EM_FALSE;
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* window) {
  static_cast<Window*>(window)->NoteFocusLost(false);
  return EM_FALSE;
}

}  // namespace

Window::~Window() {
  Close();
}

bool Window::Open(const WindowOptions& options, std::string& error) {
  Close();
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_TRUE;  // the browser's multisampling, where it has it
  attributes.alpha = EM_FALSE;
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
      emscripten_webgl_create_context(kCanvas, &attributes);
  // Valid handles are positive; zero or a negative result code means failure, and context_ then
  // stays 0, which IsOpen reads as closed.
  if (context <= 0) {
    error = "this browser gives the page no WebGL2 context (code " + std::to_string(context) + ")";
    return false;
  }
  context_ = static_cast<int>(context);
  emscripten_webgl_make_context_current(context);
  // Sizes the canvas before the first frame. On a first open width_ and height_ are 0, so this
  // also leaves a resize for the first poll to report.
  FitCanvas();
  emscripten_set_visibilitychange_callback(this, EM_FALSE, OnVisibility);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, OnBlur);
  if (options.fullscreen) SetFullscreen(true);
  return true;
}

void Window::Close() {
  if (!context_) return;
  // The callbacks hold a raw pointer to this window, so they are removed before it can go away;
  // otherwise a later blur would call into a destroyed object.
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
  emscripten_webgl_destroy_context(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(context_));
  context_ = 0;
  pending_ = {};
}

void Window::FitCanvas() {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
  const double ratio = emscripten_get_device_pixel_ratio();
  // Rounded to the nearest pixel: 393 CSS pixels at a ratio of 2.75 give 1080.75, so 1081. The
  // floor of 1 keeps a canvas with no layout size from becoming 0 wide.
  const int w = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
  const int h = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
  // Setting a canvas's size clears it and reallocates its buffer, so an unchanged size must stop
  // here, as this runs at every poll.
  if (w == width_ && h == height_) return;
  emscripten_set_canvas_element_size(kCanvas, w, h);
  width_ = w;
  height_ = h;
  pending_.resized = true;
}

void Window::NoteFocusLost(bool hidden) {
  pending_.focusLost = true;
  if (hidden) pending_.minimised = true;
}

WindowEvents Window::PollEvents() {
  // Looked at every frame: a resize and a turn change the CSS size, but a move to a screen of
  // another pixel ratio fires no event at all.
  if (context_) FitCanvas();
  // Copied and then cleared, so each event is reported once. FitCanvas runs before the copy so
  // that a new size is reported by this same poll.
  const WindowEvents events = pending_;
  pending_ = {};
  return events;
}

void Window::DrawableSize(int& width, int& height) const {
  width = context_ ? width_ : 0;
  height = context_ ? height_ : 0;
}

void Window::SetFullscreen(bool on) {
  // The state is asked of the browser and not remembered, because the player can leave fullscreen
  // without this method.
  if (!context_ || on == IsFullscreen()) return;
  // Outside a touch or a key the browser defers the request to the next one.
  if (on)
    emscripten_request_fullscreen(kCanvas, EM_TRUE);
  else
    emscripten_exit_fullscreen();
}

bool Window::IsFullscreen() const {
  EmscriptenFullscreenChangeEvent state;
  return emscripten_get_fullscreen_status(&state) == EMSCRIPTEN_RESULT_SUCCESS &&
         state.isFullscreen;
}

FrameLimits Window::Limits() const {
  FrameLimits limits;
  if (!context_) return limits;
  // GL_MAX_VIEWPORT_DIMS writes two values, width and height, hence the array.
  GLint renderbuffer = 0, viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  limits.maxRenderbufferSize = renderbuffer;
  limits.maxViewportWidth = viewport[0];
  limits.maxViewportHeight = viewport[1];
  return limits;
}

void Window::BeginFrame(int width, int height) {
  if (!context_) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
}

bool Window::BeginPicture(int, int, std::string& error) {
  error = "the browser draws no pictures of its own: take the page's screenshot";
  return false;
}

bool Window::ReadPicture(std::vector<uint8_t>&) {
  return false;
}

}  // namespace platform::web
