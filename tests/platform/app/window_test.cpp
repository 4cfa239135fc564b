/*
 * Checks the rule that says whether a frame fits, and the behaviour of NullWindow, with no real
 * window opened. The size test feeds hand-written limits to FrameSizeProblem and looks for a
 * fragment of the refusal. The NullWindow tests take one object from closed to open, so their
 * expectations depend on the order of the calls and on counters that build up along the way.
 */
#include "platform/app/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// What the driver offers bounds the picture too: past its limits it may crash rather than say no.
TEST(FrameSize, AFrameMustFitTheContextsViewportAndRenderbuffers) {
  // The three limits differ, so mixing up width, height and renderbuffer side would change a
  // verdict below.
  const FrameLimits limits{
      .maxRenderbufferSize = 4096, .maxViewportWidth = 8192, .maxViewportHeight = 2048};
  struct Case {
    int width, height;
    bool renderbuffers;
    const char* says;  // "" fits
  };
  // Each refused row breaks one limit only: 8192x2048 just the renderbuffer side, 4096x2049 the
  // height by one, 8193x16 the width by one. The first row sits exactly on its bounds, so the
  // limits are inclusive.
  const Case cases[] = {
      {4096, 2048, true, ""},
      {8192, 2048, false, ""},  // a window: no renderbuffer of that size
      {8192, 2048, true, "renderbuffers are at most 4096 pixels a side"},
      {4096, 2049, true, "viewport is at most 8192x2048"},
      {8193, 16, false, "viewport is at most 8192x2048"},
  };
  for (const Case& c : cases) {
    const std::string problem = FrameSizeProblem(c.width, c.height, limits, c.renderbuffers);
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // Finding an empty string succeeds in any text, so a fitting case needs an exact comparison or
    // an unexpected refusal would pass.
    if (*c.says == '\0') {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
    }
  }
  // Nothing fits a window that is not open.
  EXPECT_NE(FrameSizeProblem(16, 16, NullWindow().Limits(), false), "");
}

TEST(NullWindow, ReportsItsFixedSizeAndHandsOutOnePostingAPoll) {
  NullWindow window({320, 200});
  std::string error;
  int w = -1, h = -1;
  window.DrawableSize(w, h);
  EXPECT_EQ(w, 0) << "no drawable before it opens";
  // Posted while still closed: opening must keep the queue, and the two postings must not be
  // merged into one poll.
  window.Post({.focusLost = true});
  window.Post({.quit = true, .toggleFullscreen = true});
  ASSERT_TRUE(window.Open({.title = "T", .width = 1280, .height = 720}, error));
  EXPECT_EQ(window.Options().title, "T");
  window.DrawableSize(w, h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200) << "its own size, whatever was asked";

  const WindowEvents first = window.PollEvents();
  EXPECT_TRUE(first.focusLost);
  EXPECT_FALSE(first.quit);
  const WindowEvents second = window.PollEvents();
  EXPECT_TRUE(second.quit);
  EXPECT_TRUE(second.toggleFullscreen);
  EXPECT_FALSE(window.PollEvents().quit) << "each posting once";
  // The poll that found nothing counts too.
  EXPECT_EQ(window.Polls(), 3);

  window.SetFullscreen(true);
  EXPECT_TRUE(window.IsFullscreen());
  window.BeginFrame(320, 200);
  window.Swap();
  window.BeginFrame(160, 100);
  EXPECT_EQ(window.FramesBegun(), 2);
  EXPECT_EQ(window.LastFrame().width, 160);
  EXPECT_EQ(window.Swaps(), 1);
  window.Close();
  window.Swap();
  EXPECT_EQ(window.Swaps(), 1) << "a closed window shows nothing";
}

TEST(NullWindow, APictureIsTheSizeBegunAndAnOffscreenWindowStaysWindowed) {
  NullWindow window;
  std::string error;
  std::vector<uint8_t> rgba;
  EXPECT_FALSE(window.BeginPicture(64, 32, error)) << "no window open";
  ASSERT_TRUE(window.Open({.offscreen = true, .fullscreen = true}, error));
  EXPECT_FALSE(window.IsFullscreen());
  window.SetFullscreen(true);
  EXPECT_FALSE(window.IsFullscreen());
  EXPECT_FALSE(window.ReadPicture(rgba)) << "none begun";
  EXPECT_FALSE(window.BeginPicture(0, 32, error));
  EXPECT_NE(error.find("0x32"), std::string::npos) << error;
  ASSERT_TRUE(window.BeginPicture(64, 32, error)) << error;
  ASSERT_TRUE(window.ReadPicture(rgba));
  EXPECT_EQ(rgba.size(), 64u * 32u * 4u);
}

}  // namespace
}  // namespace platform
