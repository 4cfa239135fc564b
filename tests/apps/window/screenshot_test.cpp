// `runner screenshot` on the shipped levels, judged by its pixels: what a player would see at a
// glance, at the scores that change it.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "apps/runner/runner_app.h"
#include "support/level_content.h"

namespace {

using host::Json;

struct Rgb {
  double r = 0, g = 0, b = 0;
  double Greenness() const { return g - (r + b) / 2; }
  double Blueness() const { return b - r; }
};

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  bool Load(const std::string& file) {
    int n = 0;
    unsigned char* data = stbi_load(file.c_str(), &width, &height, &n, 3);
    if (!data) return false;
    rgb.assign(data, data + size_t(width) * size_t(height) * 3);
    stbi_image_free(data);
    return true;
  }
  // The mean colour of a box given in fractions of the picture (y down).
  Rgb Mean(double x0, double y0, double x1, double y1) const {
    Rgb m;
    int n = 0;
    for (int y = int(y0 * height); y < int(y1 * height); ++y)
      for (int x = int(x0 * width); x < int(x1 * width); ++x) {
        const unsigned char* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        m.r += p[0];
        m.g += p[1];
        m.b += p[2];
        ++n;
      }
    if (n) m = {m.r / n, m.g / n, m.b / n};
    return m;
  }
  // How many pixels of a box lie within `tolerance` of a colour in every channel.
  int Count(int x0, int y0, int x1, int y1, Rgb c, double tolerance) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const unsigned char* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        if (std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance &&
            std::abs(p[2] - c.b) <= tolerance)
          ++n;
      }
    return n;
  }
};

class Screenshot : public ::testing::Test {
 protected:
  // Level 1 started at a score, pictured half a second in (the character waits for the press).
  Picture At(int balance, bool clouds = true) {
    Json scene = content_.ReadScene("scenes/Level1.json");
    testsupport::LevelContent::Fields(scene, "PlayerRoot/Player", "PlayerMove")["balance"] =
        balance;
    testsupport::LevelContent::Object(scene, "World/Clouds")["active"] = clouds;
    content_.WriteScene("scenes/Level1.json", scene);
    const std::string out =
        (content_.Dir() / ("shot-" + std::to_string(balance) + (clouds ? "" : "-clear") + ".png"))
            .string();
    std::ostringstream o, e;
    const int code = runner::RunnerMain({"screenshot", "--content", content_.Root().string(),
                                         "--scene", "Level1", "--at", "0.5", "--out", out},
                                        o, e);
    EXPECT_EQ(code, 0) << e.str();
    Picture p;
    EXPECT_TRUE(p.Load(out)) << out;
    return p;
  }
  testsupport::LevelContent content_{"screenshot-test"};
};

TEST_F(Screenshot, SkyRoadAndTheWorldsMoodReadAtAGlance) {
  const Picture healthy = At(100), polluted = At(0);
  ASSERT_EQ(healthy.width, 540);
  ASSERT_EQ(healthy.height, 960);
  // The sky: a gradient, its deepest blue at the top.
  const Rgb top = healthy.Mean(0, 0.0, 1, 0.03), lower = healthy.Mean(0, 0.15, 1, 0.18);
  EXPECT_GT(top.Blueness(), 40);
  EXPECT_GT(top.Blueness(), lower.Blueness() + 10);
  // The road: below the horizon, ahead of the character in the middle, sandy (red over blue),
  // unlike the grass beside it.
  const Rgb road = healthy.Mean(0.45, 0.45, 0.55, 0.5), grass = healthy.Mean(0.0, 0.45, 0.06, 0.5);
  EXPECT_GT(road.r - road.b, 25);
  EXPECT_GT(grass.Greenness(), road.Greenness() + 15);
  // The world below the sky is greener in full health than fully polluted.
  EXPECT_GT(healthy.Mean(0, 0.35, 1, 0.9).Greenness(),
            polluted.Mean(0, 0.35, 1, 0.9).Greenness() + 15);
}

// The chase camera sees only a narrow band of sky over the horizon: the cloud deck has to show
// there, through the haze, as white over the blue.
TEST_F(Screenshot, TheCloudDeckShowsInTheChaseViewsSky) {
  const Picture clouded = At(100), clear = At(100, false);
  // The top of the picture down to just above the horizon, bars and all.
  const int x0 = 0, x1 = clear.width, y0 = 0, y1 = clear.height * 15 / 100;
  int whiter = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const size_t i = (size_t(y) * size_t(clear.width) + size_t(x)) * 3;
      const int gain = clouded.rgb[i] - clear.rgb[i] + clouded.rgb[i + 2] - clear.rgb[i + 2];
      // Lighter in red more than in blue: white laid over the blue sky, not a shift of its tint.
      if (gain > 12 && clouded.rgb[i] - clear.rgb[i] > clouded.rgb[i + 2] - clear.rgb[i + 2])
        ++whiter;
    }
  EXPECT_GT(whiter, (x1 - x0) * (y1 - y0) / 20) << "cloud pixels in the sky band";
  // Nothing below the horizon changes: the deck hangs over the world, not in it.
  EXPECT_NEAR(clouded.Mean(0, 0.45, 1, 0.9).r, clear.Mean(0, 0.45, 1, 0.9).r, 0.5);
}

TEST_F(Screenshot, TheBarShowsItsGreenSideAt70AndItsRedSideAt30) {
  // The bar's box on a 540x960 screen, from the level canvas's layout, and its two fills.
  const int x0 = 81, x1 = 459, y0 = 57, y1 = 86;
  const Rgb green{0x76, 0xff, 0x03}, red{0xff, 0x3d, 0x00};
  const Picture good = At(70), bad = At(30);
  const int area = (x1 - x0) * (y1 - y0);
  EXPECT_GT(good.Count(x0, y0, x1, y1, green, 30), area / 8);
  EXPECT_LT(good.Count(x0, y0, x1, y1, red, 30), area / 50);
  EXPECT_GT(bad.Count(x0, y0, x1, y1, red, 30), area / 8);
  EXPECT_LT(bad.Count(x0, y0, x1, y1, green, 30), area / 50);
  // Green grows to the right of the middle, red to the left.
  EXPECT_GT(good.Count(270, y0, x1, y1, green, 30), good.Count(x0, y0, 270, y1, green, 30));
  EXPECT_GT(bad.Count(x0, y0, 270, y1, red, 30), bad.Count(270, y0, x1, y1, red, 30));
}

TEST_F(Screenshot, TheSameRunGivesTheSamePicture) {
  // The demo mode playing, particles flying: the same scene, seed and steps draw the same bytes.
  std::string png[2];
  for (int i = 0; i < 2; ++i) {
    const std::string out = (content_.Dir() / ("same-" + std::to_string(i) + ".png")).string();
    std::ostringstream o, e;
    ASSERT_EQ(runner::RunnerMain({"screenshot", "--content", content_.Root().string(), "--scene",
                                  "Level1", "--autoplay", "--at", "6", "--out", out},
                                 o, e),
              0)
        << e.str();
    png[i] = testsupport::ReadFile(out);
  }
  ASSERT_GT(png[0].size(), 1000u);
  EXPECT_TRUE(png[0] == png[1]) << "two runs drew different pictures";
}

TEST_F(Screenshot, BadCommandLinesAreRefusedWithTheReason) {
  std::ostringstream o, e;
  EXPECT_EQ(runner::RunnerMain({"screenshot", "--at", "1"}, o, e), 2);
  EXPECT_NE(e.str().find("--out"), std::string::npos) << e.str();
  e.str("");
  EXPECT_EQ(
      runner::RunnerMain({"screenshot", "--at", "1", "--out", "/tmp/x.png", "--size", "12x"}, o, e),
      2);
  EXPECT_NE(e.str().find("--size"), std::string::npos) << e.str();
  e.str("");
  const std::string unwritable = (content_.Dir() / "no/such/dir/x.png").string();
  EXPECT_EQ(runner::RunnerMain({"screenshot", "--content", content_.Root().string(), "--scene",
                                "Level1", "--at", "0", "--out", unwritable},
                               o, e),
            1);
  EXPECT_NE(e.str().find(unwritable), std::string::npos) << e.str();
}

}  // namespace
