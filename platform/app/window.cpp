/*
 * Holds the frame size check shared by window implementations and the headless window that tests
 * drive. NullWindow keeps plain counters and a queue of posted events: Open resets the fullscreen
 * state and the picture but leaves the counters and queue as they were, and a closed window hands
 * out no events and begins no frames.
 */
#include "platform/app/window.h"

namespace platform {

std::string FrameSizeProblem(int width, int height, const FrameLimits& limits, bool renderbuffers) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  // The viewport is checked first, so a frame over both limits gets this reason. A size equal to
  // the limit fits: with 16384, a width of 16384 passes and 16385 does not.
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

bool NullWindow::Open(const WindowOptions& options, std::string& /*error*/) {
  options_ = options;
  open_ = true;
  fullscreen_ = options.fullscreen && !options.offscreen;
  picture_ = {};
  ++opens_;
  return true;
}

WindowEvents NullWindow::PollEvents() {
  ++polls_;
  // The poll is counted even when closed or out of postings, but a posting is used up only while
  // open, so events posted earlier wait for Open.
  if (!open_ || nextPosted_ >= posted_.size()) return {};
  return posted_[nextPosted_++];
}

void NullWindow::SetFullscreen(bool on) {
  // As a real one: an offscreen window has no screen to fill.
  if (open_ && !options_.offscreen) fullscreen_ = on;
}

void NullWindow::DrawableSize(int& width, int& height) const {
  width = open_ ? drawable_.width : 0;
  height = open_ ? drawable_.height : 0;
}

void NullWindow::BeginFrame(int width, int height) {
  if (!open_) return;
  ++frames_;
  lastFrame_ = {width, height};
}

bool NullWindow::BeginPicture(int width, int height, std::string& error) {
  if (!open_ || width <= 0 || height <= 0) {
    error = "a picture needs an open window and a size above 0, found " + std::to_string(width) +
            "x" + std::to_string(height);
    return false;
  }
  // Reached only with a valid size, so a refused call leaves an earlier picture in place.
  picture_ = {width, height};
  return true;
}

bool NullWindow::ReadPicture(std::vector<uint8_t>& rgba) {
  if (picture_.width <= 0) return false;
  // Four bytes a pixel: 1280x720 gives 3,686,400 zeros. The casts come before the product so that
  // it is not computed in int.
  rgba.assign(static_cast<size_t>(picture_.width) * static_cast<size_t>(picture_.height) * 4, 0);
  return true;
}

}  // namespace platform
