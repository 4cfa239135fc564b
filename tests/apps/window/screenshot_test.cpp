// `runner screenshot` on the shipped levels, judged by its pixels: what a player would see at a
// glance, at the scores that change it.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "apps/runner/runner_app.h"
#include "platform/io/atomic_file.h"
#include "platform/math/mathf.h"
#include "platform/math/quat.h"
#include "support/level_content.h"

namespace {

using platform::Json;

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
  // Level 1 of the copy as it stands, pictured `at` seconds in.
  Picture Shot(const std::string& name, const char* at = "0.5") {
    const std::string out = (content_.Dir() / (name + ".png")).string();
    std::ostringstream o, e;
    EXPECT_EQ(runner::RunnerMain({"screenshot", "--content", content_.Root().string(), "--scene",
                                  "Level1", "--at", at, "--out", out},
                                 o, e),
              0)
        << e.str();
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

// Where a point of the road shows in the chase view of level 1 before the press: the character
// waits at the road's start, (0, 0, 0) facing +z, its camera 6 up and 8 behind, pitched 22 degrees
// down, 60 degrees high, on the 540 x 960 picture.
struct ScreenPoint {
  int x = 0, y = 0;
};
ScreenPoint ChaseView(platform::Vec3 world) {
  const platform::Vec3 p =
      platform::Quat::Euler(22, 0, 0).Inverse() * (world - platform::Vec3{0, 6, -8});
  const float tanV = std::tan(30 * platform::kDeg2Rad);
  return {int(std::lround((p.x / (p.z * tanV * (540.0f / 960.0f)) + 1) * 0.5f * 540)),
          int(std::lround((1 - p.y / (p.z * tanV)) * 0.5f * 960))};
}

// The mean brightness of the road's rectangle [x0, x1] x [z0, z1] as the chase view shows it.
double RoadBrightness(const Picture& p, float x0, float x1, float z0, float z1) {
  const ScreenPoint a = ChaseView({x0, 0, z1}), b = ChaseView({x1, 0, z0});
  const Rgb m = p.Mean(double(a.x) / p.width, double(a.y) / p.height, double(b.x) / p.width,
                       double(b.y) / p.height);
  return (m.r + m.g + m.b) / 3;
}

// The character, a block and an apple each sit on a soft patch of shadow: the road just round
// their feet is darker than with the shadows' material made clear, and the road beside them, a
// little way off, is the same in both pictures.
TEST_F(Screenshot, TheCharacterItemsAndObstaclesSitOnTheirShadows) {
  Json scene = content_.ReadScene("scenes/Level1.json");
  scene["objects"].push_back({{"name", "NearBlock"},
                              {"template", "templates/hazards/BlockObstacle.json"},
                              {"position", {0, 0, 12}}});
  scene["objects"].push_back({{"name", "NearApple"},
                              {"template", "templates/items/NaturalItem.json"},
                              {"position", {1.5, 0, 6}}});
  content_.WriteScene("scenes/Level1.json", scene);
  const Picture with = Shot("shadows");
  const std::string material = "templates/effects/materials/Shadow.json";
  Json clear = content_.ReadScene(material);
  clear["colors"]["_Color"] = "#00000000";
  content_.WriteScene(material, clear);
  const Picture without = Shot("no-shadows");

  struct Case {
    const char* owner;
    float x0, x1, z0, z1;  // the road round its foot that the camera sees
  };
  const Case cases[] = {
      // Behind the heels, between the feet and the shadow's rim.
      {"character", -0.3f, 0.3f, -0.3f, -0.15f},
      // In front of the barrier's lower board, which stands 0.14 over the road.
      {"block", -0.6f, 0.6f, 11.45f, 11.7f},
      // The apple's near side, on its pale halo.
      {"apple", 1.3f, 1.7f, 5.66f, 5.78f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owner);
    const double shaded = RoadBrightness(with, c.x0, c.x1, c.z0, c.z1);
    const double bare = RoadBrightness(without, c.x0, c.x1, c.z0, c.z1);
    EXPECT_LT(shaded, bare * 0.95) << "at least 5% darker under it";
    // Two units to the left, on the road still: no shadow there.
    const double beside = RoadBrightness(with, c.x0 - 2, c.x1 - 2, c.z0, c.z1);
    EXPECT_NEAR(beside, RoadBrightness(without, c.x0 - 2, c.x1 - 2, c.z0, c.z1), 0.5);
  }
}

// At the bottom of the balance the rain cloud hangs over the character as a storm cloud: below
// the bar it darkens the top of the picture across most of its width, and darkly.
TEST_F(Screenshot, TheRainCloudIsABigDarkCloudAcrossTheTopOfThePicture) {
  const Picture with = At(0);
  // The same moment with the cloud hung far out of sight (it keeps its height over the
  // character).
  Json scene = content_.ReadScene("scenes/Level1.json");
  testsupport::LevelContent::Object(scene, "World/RainCloud")["position"] = {0, 500, 0};
  content_.WriteScene("scenes/Level1.json", scene);
  const Picture without = Shot("no-cloud");
  // Under the bar (11% down) to just below the horizon.
  const int y0 = with.height * 11 / 100, y1 = with.height * 40 / 100;
  std::vector<bool> column(size_t(with.width), false);
  std::vector<double> rowDark(size_t(y1 - y0), 0);
  std::vector<int> rowCount(size_t(y1 - y0), 0);
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < with.width; ++x) {
      const size_t i = (size_t(y) * size_t(with.width) + size_t(x)) * 3;
      const int a = with.rgb[i] + with.rgb[i + 1] + with.rgb[i + 2];
      const int b = without.rgb[i] + without.rgb[i + 1] + without.rgb[i + 2];
      if (b - a < 45) continue;
      column[size_t(x)] = true;
      rowDark[size_t(y - y0)] += a / 3.0;
      ++rowCount[size_t(y - y0)];
    }
  const long span = std::count(column.begin(), column.end(), true);
  EXPECT_GT(span, with.width * 3 / 4) << "columns the cloud darkens under the bar";
  // And dark: a storm cloud, not a pale puff.
  double sum = 0;
  int n = 0;
  for (size_t r = 0; r < rowDark.size(); ++r) {
    sum += rowDark[r];
    n += rowCount[r];
  }
  ASSERT_GT(n, 0);
  EXPECT_LT(sum / n, 60) << "the mean brightness of the pixels it darkens";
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

// The steering hint and the start screen show over the road while the character waits, and are
// gone once the run has started: their letters leave the bands where they stood.
TEST_F(Screenshot, TheHintShowsBeforeThePressAndFadesOnceTheRunStarts) {
  const Picture waiting = At(50);
  const std::string out = (content_.Dir() / "running.png").string();
  std::ostringstream o, e;
  ASSERT_EQ(runner::RunnerMain({"screenshot", "--content", content_.Root().string(), "--scene",
                                "Level1", "--autoplay", "--at", "2.5", "--out", out},
                               o, e),
            0)
      << e.str();
  Picture running;
  ASSERT_TRUE(running.Load(out));
  // The hint's box on a 540x960 screen, from the level canvas's layout.
  const int x0 = 54, x1 = 486, y0 = 826, y1 = 883;
  const Rgb white{255, 255, 255};
  EXPECT_GT(waiting.Count(x0, y0, x1, y1, white, 12), 400) << "the hint's letters";
  EXPECT_EQ(running.Count(x0, y0, x1, y1, white, 12), 0) << "the hint has faded";
  // So has the start screen's "Tap to play", in its yellow.
  const Rgb yellow{0xff, 0xd2, 0x3f};
  EXPECT_GT(waiting.Count(54, 355, 486, 413, yellow, 20), 300) << "\"Tap to play\"";
  EXPECT_EQ(running.Count(54, 355, 486, 413, yellow, 20), 0) << "the start screen has faded";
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

  // Pictures past 4096x4096 pixels are refused before anything runs or renders, whether the
  // size comes from --size or from the input timeline's screen.
  const std::string timeline = (content_.Dir() / "wide.json").string();
  testsupport::WriteFile(timeline, R"({"screen": [8192, 4096], "events": []})");
  const std::string png = (content_.Dir() / "big.png").string();
  struct Case {
    std::vector<std::string> extra;
    const char* says;
  };
  const Case cases[] = {
      {{"--size", "8192x8192"}, "--size 8192x8192: 67108864 pixels, more than the 16777216"},
      {{"--size", "4097x4096"}, "--size 4097x4096: 16781312 pixels"},
      {{"--input", timeline}, "the screen of --input"},
      {{"--at", "1e7", "--dt", "0.0001"}, "--at 1e+07 at --dt 0.0001 is 1e+11 frames"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"screenshot", "--out", png};
    if (c.extra[0] != "--at") args.insert(args.end(), {"--at", "0"});
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    o.str("");
    e.str("");
    EXPECT_EQ(runner::RunnerMain(args, o, e), 2) << c.says;
    EXPECT_NE(e.str().find(c.says), std::string::npos) << e.str();
    EXPECT_EQ(o.str(), "") << "nothing ran";
  }
  EXPECT_FALSE(std::filesystem::exists(png));
}

// A shader or the font that cannot be used is the content folder's fault (exit 2, naming the
// file), not a failure of the renderer; the picture already there is left alone.
TEST_F(Screenshot, ABadShaderOrFontIsBadContentNamingTheFile) {
  const std::string png = (content_.Dir() / "kept.png").string();
  testsupport::WriteFile(png, "an older picture");
  enum Kind { kJunk, kEmpty, kFolder, kFifo, kTooLarge };
  struct Case {
    const char* file;
    Kind kind;
    const char* says;
  };
  const Case cases[] = {
      {"shaders/water.frag", kJunk, "the shader does not compile"},
      {"shaders/water.frag", kEmpty, "it is empty"},
      {"shaders/water.frag", kFolder, "it is a folder, not a regular file"},
      {"shaders/water.frag", kFifo, "it is a FIFO, not a regular file"},
      {"shaders/water.frag", kTooLarge, "over the limit of 1048576 bytes"},
      {"shaders/frame.glsl", kFifo, "included by"},
      {"fonts/DejaVuSans.ttf", kJunk, "not a TrueType font"},
      {"fonts/DejaVuSans.ttf", kEmpty, "not a TrueType font"},
      {"fonts/DejaVuSans.ttf", kFolder, "it is a folder, not a regular file"},
      {"fonts/DejaVuSans.ttf", kFifo, "it is a FIFO, not a regular file"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path file = content_.Root() / c.file;
    SCOPED_TRACE(std::string(c.file) + " " + c.says);
    const std::string original = testsupport::ReadFile(file);
    std::filesystem::remove(file);
    switch (c.kind) {
      case kJunk:
        testsupport::WriteFile(file, "junk \x01\x02 where the file should be\n");
        break;
      case kEmpty:
        testsupport::WriteFile(file, "");
        break;
      case kFolder:
        std::filesystem::create_directory(file);
        break;
      case kFifo:
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        break;
      case kTooLarge:
        testsupport::WriteFile(file, original + std::string(1u << 20, ' '));
        break;
    }
    std::ostringstream o, e;
    const int code =
        runner::RunnerMain({"screenshot", "--content", content_.Root().string(), "--scene",
                            "Level1", "--at", "0", "--size", "64x64", "--out", png},
                           o, e);
    std::filesystem::remove_all(file);
    testsupport::WriteFile(file, original);
    EXPECT_EQ(code, 2) << e.str();
    EXPECT_NE(e.str().find(file.string()), std::string::npos) << e.str();
    EXPECT_NE(e.str().find(c.says), std::string::npos) << e.str();
    EXPECT_EQ(testsupport::ReadFile(png), "an older picture");
  }
  // A window meets the same content in the same way, playing or editing (SDL's offscreen driver
  // asked for on purpose stands in for a display).
  const std::filesystem::path font = content_.Root() / "fonts/DejaVuSans.ttf";
  const std::string original = testsupport::ReadFile(font);
  testsupport::WriteFile(font, "not a font");
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const std::vector<std::string> common = {"--content",  content_.Root().string(),
                                           "--seconds",  "0.1",
                                           "--settings", (content_.Dir() / "s.json").string()};
  for (std::vector<std::string> args :
       {std::vector<std::string>{"play"},
        std::vector<std::string>{"edit", "--out", (content_.Dir() / "level.json").string()}}) {
    args.insert(args.end(), common.begin(), common.end());
    std::ostringstream o, e;
    EXPECT_EQ(runner::RunnerMain(args, o, e), 2) << args[0] << ": " << e.str();
    EXPECT_NE(e.str().find(font.string() + ": not a TrueType font"), std::string::npos) << e.str();
  }
  ::unsetenv("SDL_VIDEODRIVER");
  testsupport::WriteFile(font, original);

  // Put back, the content draws again.
  std::ostringstream o, e;
  EXPECT_EQ(runner::RunnerMain({"screenshot", "--content", content_.Root().string(), "--scene",
                                "Level1", "--at", "0", "--size", "64x64", "--out", png},
                               o, e),
            0)
      << e.str();
}

// The font's baked atlas is a convenience: damaged, the shot says so with the file and is the
// same picture, the atlas baked at launch instead.
TEST_F(Screenshot, ADamagedBakedFontAtlasIsAWarningAndTheSamePicture) {
  const std::string good = (content_.Dir() / "good.png").string(),
                    rebaked = (content_.Dir() / "rebaked.png").string();
  auto shot = [&](const std::string& png, std::string& said) {
    std::ostringstream o, e;
    const int code = runner::RunnerMain({"screenshot", "--content", content_.Root().string(),
                                         "--scene", "Level1", "--at", "0.5", "--out", png},
                                        o, e);
    said = e.str();
    return code;
  };
  std::string said;
  ASSERT_EQ(shot(good, said), 0) << said;
  EXPECT_EQ(said.find("warning"), std::string::npos) << said;
  const std::filesystem::path atlas = content_.Root() / "fonts/DejaVuSans.atlas.png";
  const std::string original = testsupport::ReadFile(atlas);
  testsupport::WriteFile(atlas, original.substr(0, original.size() / 3));
  const int code = shot(rebaked, said);
  testsupport::WriteFile(atlas, original);
  ASSERT_EQ(code, 0) << said;
  EXPECT_NE(said.find("runner: warning: " + atlas.string() + ": "), std::string::npos) << said;
  EXPECT_NE(said.find("baked at launch instead"), std::string::npos) << said;
  EXPECT_TRUE(testsupport::ReadFile(good) == testsupport::ReadFile(rebaked));
}

// A full disk at any step of writing the picture: exit 1 with the reason, the old picture whole,
// and no report of a picture taken.
TEST_F(Screenshot, AFullDiskFailsTheShotAndKeepsTheOldPicture) {
  const std::string png = (content_.Dir() / "shot.png").string();
  const std::vector<std::string> args = {"screenshot", "--content", content_.Root().string(),
                                         "--scene",    "Level1",    "--at",
                                         "0",          "--size",    "64x64",
                                         "--out",      png};
  std::ostringstream o, e;
  ASSERT_EQ(runner::RunnerMain(args, o, e), 0) << e.str();
  const std::string picture = testsupport::ReadFile(png);
  ASSERT_EQ(picture.substr(1, 3), "PNG");
  testsupport::WriteFile(png, "an older picture");
  for (const char* step : {"open", "write", "fsync", "rename"}) {
    SCOPED_TRACE(step);
    platform::SetWriteFaultForTesting([step](std::string_view s) { return s == step; });
    o.str("");
    e.str("");
    const int code = runner::RunnerMain(args, o, e);
    platform::SetWriteFaultForTesting(nullptr);
    EXPECT_EQ(code, 1);
    EXPECT_NE(e.str().find("cannot write " + png), std::string::npos) << e.str();
    EXPECT_NE(e.str().find("No space left on device"), std::string::npos) << e.str();
    EXPECT_EQ(o.str().find("screenshot "), std::string::npos) << o.str();
    EXPECT_EQ(testsupport::ReadFile(png), "an older picture");
  }
  // With room on the disk, the same run writes the same picture over it.
  ASSERT_EQ(runner::RunnerMain(args, o, e), 0) << e.str();
  EXPECT_TRUE(testsupport::ReadFile(png) == picture);
}

// The editor's design scene after a turn right and one forward, pictured a second in; `edit`
// changes the scene first.
Picture EditorShot(testsupport::LevelContent& content, const std::string& name,
                   const std::function<void(Json&)>& edit) {
  Json scene = content.ReadScene("scenes/Editor.json");
  if (edit) edit(scene);
  content.WriteScene("scenes/" + name + ".json", scene);
  const std::string input = (content.Dir() / "keys.json").string();
  platform::WriteFileAtomically(input, R"({"screen": [1280, 720], "events": [
    {"t": 0.2, "key": "d", "action": "down"}, {"t": 0.25, "key": "d", "action": "up"},
    {"t": 0.4, "key": "w", "action": "down"}, {"t": 0.45, "key": "w", "action": "up"}]})");
  const std::string out = (content.Dir() / (name + ".png")).string();
  std::ostringstream o, e;
  EXPECT_EQ(runner::RunnerMain({"screenshot", "--content", content.Root().string(), "--scene",
                                (content.Root() / "scenes" / (name + ".json")).string(), "--input",
                                input, "--size", "1280x720", "--at", "1", "--out", out},
                               o, e),
            0)
      << e.str();
  Picture p;
  EXPECT_TRUE(p.Load(out)) << out;
  return p;
}

// The map in the corner shows every road in sand, the latest in white, the end in gold and the
// start in cyan; hidden, its corner shows none of them.
TEST_F(Screenshot, TheEditorsMapShowsTheRoadsTheLatestTheStartAndTheEnd) {
  const Picture shown = EditorShot(content_, "EditorMap", {});
  const Picture hidden = EditorShot(content_, "EditorNoMap", [](Json& scene) {
    testsupport::LevelContent::Object(scene, "Canvas/Map")["active"] = false;
  });
  ASSERT_EQ(shown.width, 1280);
  // The panel: 8 pixels in, above the bottom bar, 320 by 240.
  const int x0 = 8, y0 = 720 - 44 - 240, x1 = 8 + 320, y1 = 720 - 44;
  struct Mark {
    const char* what;
    Rgb colour;
    int least;
  };
  const Mark marks[] = {{"roads", {217, 194, 140}, 300},
                        {"the latest road", {255, 255, 255}, 300},
                        {"the end", {255, 209, 64}, 100},
                        {"the start", {51, 230, 242}, 30}};
  for (const Mark& m : marks) {
    EXPECT_GE(shown.Count(x0, y0, x1, y1, m.colour, 6), m.least) << m.what;
    EXPECT_LT(hidden.Count(x0, y0, x1, y1, m.colour, 6), m.least / 4) << m.what << " without";
  }
}

// The grid's lines lie at every 20 units of the ground and nowhere between.
TEST_F(Screenshot, TheEditorsGridLinesStandTwentyUnitsApart) {
  const Picture with = EditorShot(content_, "EditorGrid", {});
  const Picture without = EditorShot(content_, "EditorNoGrid", [](Json& scene) {
    for (Json& o : scene["objects"])
      if (o.value("name", "") == "World")
        for (Json& c : o["children"])
          if (c.value("name", "") == "Grid") c["active"] = false;
  });
  // The camera over the latest road: from (40, 40) to (60, 80), 70 units up, pitched 85 down.
  const platform::Vec3 camera{50, 70, 60};
  auto column = [&](float worldX) {
    const platform::Vec3 p =
        platform::Quat::Euler(85, 0, 0).Inverse() * (platform::Vec3{worldX, -0.27f, 60} - camera);
    const float tanV = std::tan(30 * platform::kDeg2Rad);
    return int(std::lround((p.x / (p.z * tanV * (1280.0f / 720.0f)) + 1) * 0.5f * 1280));
  };
  // Brightness gained over a few rows of grass, at one column.
  auto gain = [&](int x) {
    double g = 0;
    for (int y = 300; y < 330; ++y)
      for (int dx = -1; dx <= 1; ++dx) {
        const size_t i = (size_t(y) * 1280 + size_t(x + dx)) * 3;
        for (int c = 0; c < 3; ++c)
          g += with.rgb[i + c] - without.rgb[i + c];
      }
    return g / 90;
  };
  // Near the column (the rows are a little further than the point the column is taken at).
  auto most = [&](float worldX) {
    double m = -1e9;
    for (int dx = -8; dx <= 8; ++dx)
      m = std::max(m, std::abs(gain(column(worldX) + dx)));
    return m;
  };
  for (float x : {0.0f, 20.0f, 100.0f}) {
    EXPECT_GT(most(x), 20) << "a line at x " << x;
    EXPECT_LT(most(x + 10), 3) << "nothing at x " << x + 10;
  }
}

}  // namespace
