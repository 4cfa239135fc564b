/*
 * Draws into renderbuffers of a chosen size and reads the result back as rows from the top. Create
 * leaves the target bound for drawing; Resolve must then come before ReadPixels, which reads
 * whatever framebuffer is bound for reading. With multisampling, Resolve goes through a second,
 * single-sampled framebuffer, since glReadPixels cannot read a multisampled one. The calls work on
 * the current OpenGL context, so it has to outlive the target.
 */
#include "platform/app/sdl/offscreen_target.h"

#include <epoxy/gl.h>

#include <cstring>

namespace platform::sdl {

OffscreenTarget::~OffscreenTarget() {
  Destroy();
}

void OffscreenTarget::Destroy() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
  GLuint rbs[] = {colour_, depth_, resolveColour_};
  for (GLuint rb : rbs)
    if (rb) glDeleteRenderbuffers(1, &rb);
  // Zeroed names make a repeated call harmless, which Create relies on: it calls this first, and
  // again when a framebuffer turns out incomplete.
  fbo_ = colour_ = depth_ = resolveFbo_ = resolveColour_ = 0;
  width_ = height_ = samples_ = 0;
}

bool OffscreenTarget::Create(int width, int height, std::string& error, int samples) {
  Destroy();
  if (width <= 0 || height <= 0) {
    error = "an offscreen target needs a size above 0, found " + std::to_string(width) + "x" +
            std::to_string(height);
    return false;
  }
  width_ = width;
  height_ = height;
  // A count of 1 or less becomes 0, the plain path; 4 stays 4 and brings in the resolve
  // framebuffer.
  samples_ = samples > 1 ? samples : 0;
  glGenFramebuffers(1, &fbo_);
  glGenRenderbuffers(1, &colour_);
  glGenRenderbuffers(1, &depth_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glBindRenderbuffer(GL_RENDERBUFFER, colour_);
  if (samples_)
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
  else
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  if (samples_)
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, width,
                                     height);
  else
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    error = "the offscreen framebuffer is incomplete";
    Destroy();
    return false;
  }
  if (samples_) {
    glGenFramebuffers(1, &resolveFbo_);
    glGenRenderbuffers(1, &resolveColour_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveColour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              resolveColour_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      error = "the offscreen resolve framebuffer is incomplete";
      Destroy();
      return false;
    }
  }
  // Setting up the resolve framebuffer left that one bound, so drawing is pointed back at the main
  // one.
  Bind();
  return true;
}

void OffscreenTarget::Bind() {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, width_, height_);
}

void OffscreenTarget::Resolve() {
  if (!samples_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    return;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
  // Both rectangles are the same size because a multisampled blit may not scale. Only colour is
  // copied; the resolve framebuffer has no depth.
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // This binds it for drawing too, so Bind is needed before more is drawn into the multisampled
  // buffers.
  glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
}

void ReadPixels(int width, int height, std::vector<uint8_t>& rgba) {
  const size_t row = static_cast<size_t>(width) * 4;
  rgba.resize(row * static_cast<size_t>(height));
  // Rows are packed without padding, whatever alignment was set before, to match the buffer's
  // width * 4 bytes a row.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // OpenGL reads bottom-up; screens count from the top.
  std::vector<uint8_t> swap(row);
  // Swaps rows in pairs from the outside in: with height 5, rows 0 and 4, then 1 and 3, while row
  // 2 stays put.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = &rgba[static_cast<size_t>(y) * row];
    uint8_t* b = &rgba[static_cast<size_t>(height - 1 - y) * row];
    std::memcpy(swap.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, swap.data(), row);
  }
}

}  // namespace platform::sdl
