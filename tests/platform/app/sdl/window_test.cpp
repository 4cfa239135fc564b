#include "platform/app/sdl/window.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace platform::sdl {
namespace {

TEST(Window, OffscreenContextIsCoreThreeThreeOrLaterAndReportsWhatItDraws) {
  Window w;
  std::string error;
  ASSERT_TRUE(w.Open({.width = 64, .height = 32, .offscreen = true}, error)) << error;
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  EXPECT_GE(major * 10 + minor, 33);
  EXPECT_FALSE(w.GlRendererName().empty());
  EXPECT_FALSE(w.HasVsync());
  // The real context reports limits at least as large as the largest picture taken.
  EXPECT_EQ(FrameSizeProblem(4096, 4096, w.Limits(), true), "");
  w.Close();
  EXPECT_FALSE(w.IsOpen());
  EXPECT_EQ(w.Limits().maxViewportWidth, 0);
}

// A picture is drawn into a frame of its own, multisampled, and read back in screen order: the
// top row first.
TEST(Window, APictureReadsBackTopRowFirst) {
  Window w;
  std::string error;
  ASSERT_TRUE(w.Open({.width = 16, .height = 16, .offscreen = true}, error)) << error;
  std::vector<uint8_t> rgba;
  EXPECT_FALSE(w.ReadPicture(rgba)) << "none begun";
  EXPECT_FALSE(w.BeginPicture(0, 10, error));
  constexpr int kWidth = 40, kHeight = 30;
  ASSERT_TRUE(w.BeginPicture(kWidth, kHeight, error)) << error;
  w.BeginFrame(kWidth, kHeight);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // OpenGL counts rows from the bottom: the scissor's upper third is the picture's top.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, kHeight - 10, kWidth, 10);
  glClearColor(1, 0.5f, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  ASSERT_TRUE(w.ReadPicture(rgba));
  ASSERT_EQ(rgba.size(), size_t{kWidth} * kHeight * 4);
  auto at = [&](int x, int y) { return &rgba[(size_t(y) * kWidth + size_t(x)) * 4]; };
  EXPECT_EQ(at(5, 2)[0], 255);
  EXPECT_NEAR(at(5, 2)[1], 128, 1);
  EXPECT_EQ(at(5, 2)[2], 0);
  EXPECT_EQ(at(30, 25)[0], 0);
  EXPECT_EQ(at(30, 25)[2], 255);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace platform::sdl
