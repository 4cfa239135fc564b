#include "platform/app/sdl/window.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

namespace host::sdl {
namespace {

TEST(Window, OffscreenContextIsCoreThreeThreeOrLaterAndDraws) {
  Window w;
  std::string error;
  ASSERT_TRUE(w.Open({.width = 64, .height = 32, .offscreen = true}, error)) << error;
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  EXPECT_GE(major * 10 + minor, 33);
  EXPECT_FALSE(w.GlRendererName().empty());
  EXPECT_FALSE(w.HasVsync());

  // A clear read back through a framebuffer object of our own: what the screenshot does.
  GLuint fbo = 0, colour = 0;
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 64, 32);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  glClearColor(1, 0.5f, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  unsigned char px[4] = {};
  glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_EQ(px[0], 255);
  EXPECT_NEAR(px[1], 128, 1);
  EXPECT_EQ(px[2], 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &colour);
  w.Close();
  EXPECT_FALSE(w.IsOpen());
}

}  // namespace
}  // namespace host::sdl
