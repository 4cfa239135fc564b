// The interface drawn on Mesa's software driver into a framebuffer of the test's own, read back
// and judged by regions and colour relations rather than exact pixels.
#include "platform/ui/gl/ui_renderer.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/register.h"
#include "game/runner/player_move.h"
#include "platform/app/sdl/window.h"
#include "platform/ui/ui_system.h"
#include "support/alloc_count.h"
#include "support/level_content.h"
#include "support/temp_dir.h"

// Under the sanitizers: the driver's one-off allocations are set aside (see CMakeLists.txt).
extern "C" const char* __lsan_default_options() {
  return "suppressions=" RUNNER_LSAN_GL_SUPPRESSIONS;
}

namespace {

using platform::ColorRGBA;
using platform::Vec2;

struct Pixel {
  int r, g, b, a;
  bool Near(ColorRGBA c, int tolerance = 3) const {
    return std::abs(r - std::lround(c.r * 255)) <= tolerance &&
           std::abs(g - std::lround(c.g * 255)) <= tolerance &&
           std::abs(b - std::lround(c.b * 255)) <= tolerance;
  }
  bool IsBlack() const { return r == 0 && g == 0 && b == 0; }
};

// A colour framebuffer of the test's, bound while it lives; pixels read with y down.
class Target {
 public:
  Target(int width, int height) : width_(width), height_(height) {
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  ~Target() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &colour_);
  }
  bool Complete() const { return complete_; }
  void Clear(ColorRGBA c) {
    glViewport(0, 0, width_, height_);
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void Read() {
    pixels_.resize(static_cast<size_t>(width_) * height_ * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
  }
  Pixel At(int x, int y) const {
    const unsigned char* p = &pixels_[(static_cast<size_t>(height_ - 1 - y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // Pixels of a region (x0..x1, y0..y1, ends excluded) that pass a test.
  template <class Fn>
  int Count(int x0, int y0, int x1, int y1, Fn&& fn) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        n += fn(At(x, y)) ? 1 : 0;
    return n;
  }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  int width_, height_;
  GLuint fbo_ = 0, colour_ = 0;
  bool complete_ = false;
  std::vector<unsigned char> pixels_;
};

// The ink of a drawing over black: its bounding box and pixel count.
struct Ink {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, pixels = 0, full = 0;
};
Ink InkOf(const Target& t, ColorRGBA colour) {
  Ink ink;
  for (int y = 0; y < t.Height(); ++y)
    for (int x = 0; x < t.Width(); ++x) {
      const Pixel p = t.At(x, y);
      if (p.IsBlack()) continue;
      ++ink.pixels;
      if (p.Near(colour, 2)) ++ink.full;
      ink.x0 = std::min(ink.x0, x);
      ink.y0 = std::min(ink.y0, y);
      ink.x1 = std::max(ink.x1, x + 1);
      ink.y1 = std::max(ink.y1, y + 1);
    }
  return ink;
}

// One offscreen context for the whole process, never closed: the software driver then stays
// loaded until the leak checker has read its one-off allocations' stacks, which the driver's
// suppressions name by module.
bool SharedContext(std::string& error) {
  static auto* window = new platform::sdl::Window;
  return window->IsOpen() || window->Open({.width = 64, .height = 64, .offscreen = true}, error);
}

class UiGl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(SharedContext(error)) << error;
    renderer_ = std::make_unique<platform::gl::UiRenderer>();
    ASSERT_TRUE(renderer_->Init(RUNNER_CONTENT_DIR, error)) << error;
  }
  static void TearDownTestSuite() { renderer_.reset(); }
  void SetUp() override { ASSERT_NE(renderer_, nullptr); }

  platform::SceneObject& Object(const std::string& name, Vec2 amin, Vec2 amax,
                                platform::SceneObject* parent = nullptr) {
    auto& o = scene.CreateObject(name, parent);
    auto& r = scene.AddBehaviour<platform::UiRect>(o);
    r.anchorMin = amin;
    r.anchorMax = amax;
    return o;
  }
  platform::Image& AddImage(platform::SceneObject& o, ColorRGBA c, float fill = 1) {
    auto& image = scene.AddBehaviour<platform::Image>(o);
    image.color = c;
    image.fillAmount = fill;
    return image;
  }
  platform::TextLabel& AddLabel(platform::SceneObject& o, const std::string& text, ColorRGBA c,
                                float size) {
    auto& label = scene.AddBehaviour<platform::TextLabel>(o);
    label.text = text;
    label.color = c;
    label.fontSize = size;
    return label;
  }
  // Draws the scene over black into a fresh target of this size and reads it back.
  std::unique_ptr<Target> Draw(int width, int height) {
    auto t = std::make_unique<Target>(width, height);
    EXPECT_TRUE(t->Complete());
    t->Clear({0, 0, 0, 1});
    renderer_->Render(scene, width, height);
    t->Read();
    return t;
  }

  static std::unique_ptr<platform::gl::UiRenderer> renderer_;
  platform::Scene scene{"UiGl"};
};

std::unique_ptr<platform::gl::UiRenderer> UiGl::renderer_;

constexpr ColorRGBA kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kWhite{1, 1, 1, 1};

TEST_F(UiGl, ImagesCoverTheirRectangleFillFromTheLeftAndStackInRayOrder) {
  // 200 x 100: a red panel at x 20..100, y 10..50; a blue one half filled at x 100..180, y
  // 60..90; a green one over the red one's right half, drawn later so on top.
  auto& red = Object("Red", {0.1f, 0.1f}, {0.5f, 0.5f});
  AddImage(red, kRed);
  auto& half = Object("Half", {0.5f, 0.6f}, {0.9f, 0.9f});
  AddImage(half, kBlue, 0.5f);
  auto& top = Object("Top", {0.3f, 0.2f}, {0.6f, 0.4f});
  AddImage(top, kGreen);
  auto& hidden = Object("Hidden", {0, 0}, {1, 1});
  AddImage(hidden, kWhite);
  hidden.SetActive(false);
  auto& off = Object("Off", {0, 0}, {1, 1});
  AddImage(off, kWhite).SetEnabled(false);

  auto t = Draw(200, 100);
  EXPECT_EQ(renderer_->LastDrawCalls(), 1);
  auto isRed = [](Pixel p) { return p.Near(kRed); };
  auto isBlue = [](Pixel p) { return p.Near(kBlue); };
  auto isBlack = [](Pixel p) { return p.IsBlack(); };
  // The red panel where the green one does not cover it, nothing but black around.
  EXPECT_EQ(t->Count(21, 11, 59, 49, isRed), 38 * 38);
  EXPECT_EQ(t->Count(0, 0, 200, 9, isBlack), 200 * 9);
  EXPECT_EQ(t->Count(0, 0, 19, 100, isBlack), 19 * 100);
  EXPECT_EQ(t->Count(21, 51, 99, 59, isBlack), 78 * 8);
  // Half filled from the left: x 100..140 blue, 140..180 empty.
  EXPECT_EQ(t->Count(101, 61, 139, 89, isBlue), 38 * 28);
  EXPECT_EQ(t->Count(141, 61, 200, 89, isBlack), 59 * 28);

  // Where the two overlap, the colour is that of the widget the ray test names top-most.
  platform::UiSystem ui;
  ui.SetScreenSize(200, 100);
  std::vector<platform::Widget*> hits;
  ui.RaycastAll(scene, 80, 30, hits);
  ASSERT_FALSE(hits.empty());
  auto* first = dynamic_cast<platform::Image*>(hits.front());
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(t->At(80, 30).Near(first->color)) << first->GetObject().Name();
  EXPECT_TRUE(t->At(80, 30).Near(kGreen));
}

TEST_F(UiGl, ScaledObjectsDrawScaledAboutTheirRectanglesCentres) {
  // A panel x 40..60 of 100 scaled 2x, with a child at its left half scaled 0.5 about its own
  // centre: the panel covers 30..70, the child 35..45 (its centre 40 after the panel's scale).
  auto& panel = Object("Panel", {0.4f, 0.4f}, {0.6f, 0.6f});
  AddImage(panel, kBlue);
  panel.GetNode().SetLocalScale({2, 2, 1});
  auto& child = Object("Child", {0, 0}, {0.5f, 1}, &panel);
  AddImage(child, kRed);
  child.GetNode().SetLocalScale({0.5f, 0.5f, 1});
  auto t = Draw(100, 100);
  auto row = [&](int x0, int x1, ColorRGBA c) {
    return t->Count(x0, 50, x1, 51, [c](Pixel p) { return p.Near(c); });
  };
  EXPECT_EQ(row(0, 30, {0, 0, 0, 1}), 30);
  EXPECT_EQ(row(30, 35, kBlue), 5);
  EXPECT_EQ(row(35, 45, kRed), 10);
  EXPECT_EQ(row(45, 70, kBlue), 25);
  EXPECT_EQ(row(70, 100, {0, 0, 0, 1}), 30);
}

TEST_F(UiGl, TranslucentColoursBlendOverWhatIsThere) {
  auto& veil = Object("Veil", {0, 0}, {1, 1});
  AddImage(veil, {1, 1, 1, 0.5f});
  Target t(40, 40);
  t.Clear({0, 0, 1, 1});
  renderer_->Render(scene, 40, 40);
  t.Read();
  const Pixel p = t.At(20, 20);
  EXPECT_NEAR(p.r, 128, 2);
  EXPECT_NEAR(p.g, 128, 2);
  EXPECT_EQ(p.b, 255);
}

TEST_F(UiGl, ButtonsTintWhenHoveredPressedOrNotInteractable) {
  struct Case {
    const char* name;
    bool inside, down, interactable;
    bool darker;
  };
  const Case cases[] = {
      {"idle", false, false, true, false},
      {"hovered", true, false, true, true},
      {"pressed", true, true, true, true},
      {"not interactable", false, false, false, true},
  };
  auto& o = Object("Button", {0, 0}, {1, 1});
  AddImage(o, {1, 0.8f, 0.2f, 1});
  auto& button = scene.AddBehaviour<platform::Button>(o);
  int hovered = 0, pressed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    button.interactable = c.interactable;
    renderer_->SetPointer(10, 10, c.down, c.inside);
    auto t = Draw(20, 20);
    const int r = t->At(10, 10).r;
    EXPECT_EQ(r < 250, c.darker) << r;
    if (std::string(c.name) == "hovered") hovered = r;
    if (std::string(c.name) == "pressed") pressed = r;
  }
  EXPECT_LT(pressed, hovered);
  renderer_->SetPointer(0, 0, false, false);
}

// A button held by the pointer that pressed it is drawn smaller about its centre, its label with
// it; a panel coming in is drawn as opaque as its entrance has got, everything under it too.
TEST_F(UiGl, AHeldButtonShrinksAndAPanelComingInFadesWithItsChildren) {
  auto& o = Object("Button", {0.25f, 0.25f}, {0.75f, 0.75f});
  AddImage(o, kWhite);
  scene.AddBehaviour<platform::Button>(o);
  platform::UiSystem ui;
  ui.SetScreenSize(100, 100);
  platform::Input input;
  auto width = [&] {
    auto t = Draw(100, 100);
    const Ink ink = InkOf(*t, kWhite);
    return ink.x1 - ink.x0;
  };
  renderer_->SetPointer(50, 50, false, true);
  EXPECT_EQ(width(), 50);
  input.PointerDown(50, 50);
  ui.ProcessPointer(scene, input, [](const std::string& w) { FAIL() << w; });
  renderer_->SetPointer(50, 50, true, true);
  EXPECT_NEAR(width(), 0.95 * 50, 1) << "held";
  renderer_->SetPointer(5, 5, true, true);
  EXPECT_EQ(width(), 50) << "held, but the pointer has left it";
  input.EndFrame();
  input.PointerUp();
  ui.ProcessPointer(scene, input, [](const std::string& w) { FAIL() << w; });
  renderer_->SetPointer(50, 50, false, true);
  EXPECT_EQ(width(), 50) << "let go";
  renderer_->SetPointer(0, 0, false, false);

  auto& panel = Object("Panel", {0, 0}, {1, 1});
  auto& child = Object("Inside", {0.1f, 0.1f}, {0.3f, 0.3f}, &panel);
  AddImage(child, kWhite);
  auto& appear = scene.AddBehaviour<platform::PanelAppear>(panel);
  panel.SetActive(false);
  panel.SetActive(true);  // shown afresh: the entrance begins
  struct Step {
    float advance, opacity, scale;
  };
  // Out-cubic over 0.3 s from 0.85 of its size: half-way in time is 7/8 of the way.
  for (const Step& st : {Step{0, 0, 0.85f}, Step{0.15f, 0.875f, 0.98125f}, Step{0.15f, 1, 1}}) {
    appear.Advance(st.advance);
    EXPECT_NEAR(appear.Opacity(), st.opacity, 1e-5f);
    EXPECT_NEAR(panel.GetNode().LocalScale().x, st.scale, 1e-5f);
    auto t = Draw(100, 100);
    const Pixel p = t->At(20, 20);
    EXPECT_NEAR(p.r, 255 * st.opacity, 2) << "over black";
  }
}

TEST_F(UiGl, ALabelDrawsItsTextInItsColourCentredInItsRectangle) {
  // 300 x 200; the label's rectangle is x 30..270, y 40..160.
  auto& o = Object("Label", {0.1f, 0.2f}, {0.9f, 0.8f});
  const ColorRGBA colour{1, 0.5f, 0, 1};
  AddLabel(o, "Hello", colour, 40);
  auto t = Draw(300, 200);
  const Ink ink = InkOf(*t, colour);
  ASSERT_GT(ink.pixels, 300);
  // Inside the rectangle, centred on it, about as wide as its measure says.
  EXPECT_GE(ink.x0, 30);
  EXPECT_LE(ink.x1, 270);
  EXPECT_GE(ink.y0, 40);
  EXPECT_LE(ink.y1, 160);
  EXPECT_NEAR((ink.x0 + ink.x1) / 2.0, 150, 4);
  EXPECT_NEAR((ink.y0 + ink.y1) / 2.0, 100, 8);
  EXPECT_NEAR(ink.x1 - ink.x0, renderer_->MeasureText("Hello", 40), 6);
  // fontSize is the em: DejaVu Sans's ascenders stand 0.76 em tall.
  EXPECT_NEAR(ink.y1 - ink.y0, 0.76 * 40, 3);
  // Strokes are solid in the label's colour, with only a thin antialiased rim.
  EXPECT_GT(ink.full, ink.pixels / 3);
  // No other colour than the label's, scaled by coverage.
  EXPECT_EQ(t->Count(0, 0, 300, 200, [](Pixel p) { return p.b != 0 || p.g > p.r; }), 0);
}

TEST_F(UiGl, TextScalesWithItsSizeAndItsEdgesStaySharp) {
  auto& o = Object("Label", {0, 0}, {1, 1});
  auto& label = AddLabel(o, "I", kWhite, 24);
  // Across the stem's middle row: how many pixels are neither empty nor full (the two edges'
  // ramps), and how many are full.
  auto across = [](const Target& t, const Ink& ink, int& partial, int& full) {
    partial = full = 0;
    const int y = (ink.y0 + ink.y1) / 2;
    for (int x = ink.x0 - 2; x < ink.x1 + 2; ++x) {
      const Pixel p = t.At(x, y);
      if (p.Near(kWhite, 2))
        ++full;
      else if (!p.IsBlack())
        ++partial;
    }
  };
  auto small = Draw(200, 200);
  const Ink a = InkOf(*small, kWhite);
  int smallPartial = 0, smallFull = 0;
  across(*small, a, smallPartial, smallFull);
  label.fontSize = 72;
  auto large = Draw(200, 200);
  const Ink b = InkOf(*large, kWhite);
  int largePartial = 0, largeFull = 0;
  across(*large, b, largePartial, largeFull);

  EXPECT_NEAR(static_cast<double>(b.y1 - b.y0) / (a.y1 - a.y0), 3.0, 0.25);
  EXPECT_NEAR(static_cast<double>(largeFull + largePartial) / (smallFull + smallPartial), 3.0, 1.0);
  // One pixel of ramp per edge at either size: a scaled-up coverage bitmap would smear more.
  EXPECT_LE(smallPartial, 4);
  EXPECT_LE(largePartial, 4);
  EXPECT_GE(smallFull, 1);
  EXPECT_GE(largeFull, 5);
}

TEST_F(UiGl, LongTextWrapsAtSpacesWithinItsRectangle) {
  // 240 px wide: "Hold and drag to run" at 40 px is wider, so it wraps onto more lines.
  auto& o = Object("Label", {0.1f, 0}, {0.9f, 1});
  AddLabel(o, "Hold and drag to run", kWhite, 40);
  ASSERT_GT(renderer_->MeasureText("Hold and drag to run", 40), 240);
  auto t = Draw(300, 400);
  const Ink ink = InkOf(*t, kWhite);
  EXPECT_GE(ink.x0, 30);
  EXPECT_LE(ink.x1, 270);
  EXPECT_GT(ink.y1 - ink.y0, 70);  // two lines of 40 px type; one is at most 48 px of ink
  EXPECT_NEAR((ink.y0 + ink.y1) / 2.0, 200, 10);
  // An explicit line break breaks even where the text would fit.
  o.GetBehaviour<platform::TextLabel>()->text = "A\nB";
  const Ink two = InkOf(*Draw(300, 400), kWhite);
  EXPECT_GT(two.y1 - two.y0, 60);
}

TEST_F(UiGl, AMinimumFontSizeShrinksTextUntilItFitsItsRectangle) {
  // 240 x 80 px, y 160 to 240: three or more lines of 40 px type overflow it top and bottom.
  auto& o = Object("Label", {0.1f, 0.4f}, {0.9f, 0.6f});
  auto& label = AddLabel(o, "Hold and drag to run round the trees and the rocks", kWhite, 40);
  const Ink fixed = InkOf(*Draw(300, 400), kWhite);
  EXPECT_LT(fixed.y0, 160);
  EXPECT_GT(fixed.y1, 240);

  label.minFontSize = 10;
  const Ink fitted = InkOf(*Draw(300, 400), kWhite);
  EXPECT_GE(fitted.y0, 160);
  EXPECT_LE(fitted.y1, 240);
  EXPECT_GE(fitted.x0, 30);
  EXPECT_LE(fitted.x1, 270);
  EXPECT_GT(fitted.y1 - fitted.y0, 40) << "shrunk no further than it had to";

  // Text that already fits keeps its size, to the pixel.
  label.minFontSize = 0;
  label.text = "Hold";
  const Ink plain = InkOf(*Draw(300, 400), kWhite);
  label.minFontSize = 10;
  const Ink kept = InkOf(*Draw(300, 400), kWhite);
  EXPECT_EQ(kept.pixels, plain.pixels);
  EXPECT_EQ(kept.y0, plain.y0);
  EXPECT_EQ(kept.x1, plain.x1);
}

TEST_F(UiGl, Latin1AndUnknownCharacters) {
  auto& o = Object("Label", {0, 0}, {1, 1});
  auto& label = AddLabel(o, "e", kWhite, 48);
  const Ink plain = InkOf(*Draw(100, 100), kWhite);
  label.text = "\xC3\xA9";  // é in UTF-8
  const Ink accented = InkOf(*Draw(100, 100), kWhite);
  EXPECT_LT(accented.y0, plain.y0 - 5);  // the accent stands above the letter
  EXPECT_EQ(accented.y1, plain.y1);
  label.text = "?";
  const Ink question = InkOf(*Draw(100, 100), kWhite);
  label.text = "\xE4\xB8\xAD";  // a character the atlas does not hold stands in as '?'
  const Ink unknown = InkOf(*Draw(100, 100), kWhite);
  EXPECT_EQ(unknown.pixels, question.pixels);
  EXPECT_EQ(unknown.x0, question.x0);
}

TEST_F(UiGl, SlidersShowTheirValueOnTheirOwnOrThroughTheirFillImages) {
  // A bare slider over x 0..200: a track and its value's share filled from the left.
  auto& bare = Object("Bare", {0, 0}, {1, 0.5f});
  auto& s = scene.AddBehaviour<platform::Slider>(bare);
  s.minValue = 10;
  s.maxValue = 30;
  s.SetValue(15);  // a quarter
  // A slider drawn by its images: a background and, under Fill, one image on each half of it.
  auto& bar = Object("Bar", {0, 0.5f}, {1, 1});
  auto& s2 = scene.AddBehaviour<platform::Slider>(bar);
  s2.minValue = 0;
  s2.maxValue = 50;
  s2.SetValue(25);  // a half
  AddImage(scene.CreateObject("Background", &bar), kBlue);
  auto& fill = scene.CreateObject("Fill", &bar);
  AddImage(Object("Right", {0.5f, 0}, {1, 1}, &fill), kGreen);
  AddImage(Object("Left", {0, 0}, {0.5f, 1}, &fill), kRed);

  auto t = Draw(200, 100);
  EXPECT_TRUE(t->At(25, 25).Near(kWhite));
  EXPECT_TRUE(t->At(55, 25).Near({0, 0, 0, 1}));
  EXPECT_TRUE(t->At(150, 25).Near({0, 0, 0, 1}));
  // The right-hand fill grows from the centre rightwards, the left-hand one leftwards.
  auto row = [&](int x0, int x1, ColorRGBA c) {
    return t->Count(x0, 75, x1, 76, [c](Pixel p) { return p.Near(c); });
  };
  EXPECT_EQ(row(101, 149, kGreen), 48);
  EXPECT_EQ(row(151, 200, kBlue), 49);
  EXPECT_EQ(row(51, 99, kRed), 48);
  EXPECT_EQ(row(0, 49, kBlue), 49);
}

TEST(UiGlInit, AMissingOrBrokenFontIsReportedByName) {
  std::string error;
  ASSERT_TRUE(SharedContext(error)) << error;
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file
    const char* says;
  };
  std::string truncated =
      testsupport::ReadFile(std::string(RUNNER_CONTENT_DIR) + "/fonts/DejaVuSans.ttf");
  truncated.resize(4000);
  const Case cases[] = {
      {"missing", "", "cannot open"},
      {"not a font", "this is not a font, only some words in a file", "not a TrueType font"},
      {"truncated", truncated, "truncated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir("ui-font");
    if (!c.bytes.empty()) {
      std::filesystem::create_directories(dir.Path() / "fonts");
      testsupport::WriteFile(dir.Path() / "fonts/DejaVuSans.ttf", c.bytes);
    }
    platform::gl::UiRenderer renderer;
    error.clear();
    EXPECT_FALSE(renderer.Init(dir.Path(), error));
    EXPECT_NE(error.find((dir.Path() / "fonts/DejaVuSans.ttf").string()), std::string::npos)
        << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// The shipped level's interface: the balance bar's side and fill follow the balance.
class UiGlLevel : public UiGl {
 protected:
  testsupport::LevelContent content{"ui-gl-level"};
};

TEST_F(UiGlLevel, TheBalanceBarShowsGreenRightOfCentreAt70AndRedLeftOfItAt30) {
  // The bar spans x 81..459 of a 540-wide screen, y 57.6..85.6; its fills the middle 70%.
  constexpr int kCentre = 270, kRow = 71, kHalf = 189;
  struct Case {
    int balance;
    bool green;
  };
  for (const Case c : {Case{70, true}, Case{30, false}}) {
    SCOPED_TRACE(c.balance);
    platform::Json scene = content.ReadScene("scenes/Level1.json");
    testsupport::LevelContent::Fields(scene, "PlayerRoot/Player", "PlayerMove")["balance"] =
        c.balance;
    std::vector<platform::Json> trace;
    std::vector<std::string> warnings;
    std::string error;
    auto h = content.StartHost(scene, trace, warnings, error);
    ASSERT_NE(h, nullptr) << error;
    h->RunFrame(1.0 / 60);
    Target t(540, 960);
    t.Clear({0, 0, 0, 1});
    renderer_->Render(h->ActiveScene(), 540, 960);
    t.Read();
    // The atlas's batch splits around each end's picture.
    EXPECT_EQ(renderer_->LastDrawCalls(), 4);

    auto brightGreen = [](Pixel p) { return p.g > 220 && p.r < 160 && p.b < 60; };
    auto brightRed = [](Pixel p) { return p.r > 230 && p.g < 110 && p.b < 40; };
    auto left = [&](auto fn) { return t.Count(82, kRow, kCentre, kRow + 1, fn); };
    auto right = [&](auto fn) { return t.Count(kCentre, kRow, 459, kRow + 1, fn); };
    // 20 points of a 50-point side: 40% of the half, next to the centre.
    const int expected = static_cast<int>(0.4 * kHalf);
    if (c.green) {
      EXPECT_NEAR(right(brightGreen), expected, 2);
      EXPECT_EQ(left(brightGreen), 0);
      EXPECT_TRUE(brightGreen(t.At(kCentre + 5, kRow)));
      EXPECT_EQ(right(brightRed) + left(brightRed), 0);
    } else {
      EXPECT_NEAR(left(brightRed), expected, 2);
      EXPECT_EQ(right(brightRed), 0);
      EXPECT_TRUE(brightRed(t.At(kCentre - 5, kRow)));
      EXPECT_EQ(right(brightGreen) + left(brightGreen), 0);
    }
    // The rest of the bar is its background in the side's colour.
    const game::PlayerMove* player = game::PlayerMove::player.Get();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(t.At(c.green ? 420 : 120, kRow)
                    .Near(c.green ? player->barGreenColor : player->barRedColor));
    // Its ends say what they mean: a leaf on the pale disc at the green end (x 431..457), grey
    // smoke over a chimney at the red end (x 83..109), each the same on either side's colour.
    auto leafGreen = [](Pixel p) { return p.g > 160 && p.g < 215 && p.r < 140 && p.b < 100; };
    auto pale = [](Pixel p) { return p.r > 225 && p.g > 220 && p.b > 215; };
    auto smokeGrey = [](Pixel p) {
      return std::abs(p.r - p.g) < 12 && std::abs(p.g - p.b) < 12 && p.r > 95 && p.r < 190;
    };
    const int top = 59, bottom = 84;
    EXPECT_GT(t.Count(433, top, 456, bottom, leafGreen), 40);
    EXPECT_GT(t.Count(433, top, 456, bottom, pale), 40);
    EXPECT_EQ(t.Count(433, top, 456, bottom, smokeGrey), 0);
    EXPECT_GT(t.Count(84, top, 108, bottom, smokeGrey), 80);
    EXPECT_GT(t.Count(84, top, 108, bottom, pale), 40);
    EXPECT_EQ(t.Count(84, top, 108, bottom, leafGreen), 0);
    // The play hint is drawn in white inside its rectangle (y 826..883).
    EXPECT_GT(t.Count(54, 826, 486, 883, [](Pixel p) { return p.r > 200 && p.g > 200; }), 200);

    // Once warmed, a frame of the interface allocates nothing (the driver's own C heap aside).
    testsupport::ResetAllocCounts();
    {
      testsupport::CountingScope counting;
      for (int i = 0; i < 50; ++i)
        renderer_->Render(h->ActiveScene(), 540, 960);
    }
    EXPECT_EQ(testsupport::CurrentAllocCounts().allocations, 0u);
  }
}

TEST_F(UiGlLevel, ThePausePanelsTitleAndButtonsFitInsideItOnPortraitAndLandscapeScreens) {
  platform::Json scene = content.ReadScene("scenes/Level1.json");
  std::vector<platform::Json> trace;
  std::vector<std::string> warnings;
  std::string error;
  auto h = content.StartHost(scene, trace, warnings, error);
  ASSERT_NE(h, nullptr) << error;
  h->RunFrame(1.0 / 60);
  platform::SceneObject* panel = h->ActiveScene().FindObject("Canvas/PausePanel");
  ASSERT_NE(panel, nullptr);
  panel->SetActive(true);
  // Each row with the longest text it ever shows.
  struct Row {
    const char* path;
    const char* text;
  };
  const Row rows[] = {{"Title", "Paused"},
                      {"ResumeButton", "Resume"},
                      {"RestartButton", "Restart"},
                      {"SoundButton", "Sound: off"},
                      {"MusicButton", "Music: off"}};
  for (const auto& [w, hgt] : {std::pair{400, 700}, std::pair{540, 960}, std::pair{1280, 720}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(hgt));
    const auto fw = static_cast<float>(w), fh = static_cast<float>(hgt);
    const platform::Rect p = platform::LayoutRect(*panel, fw, fh);
    EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.width <= fw && p.y + p.height <= fh);
    float below = p.y;
    for (const Row& row : rows) {
      SCOPED_TRACE(row.path);
      platform::Node* node = panel->GetNode().Find(row.path);
      ASSERT_NE(node, nullptr);
      platform::SceneObject* o = &node->GetObject();
      const platform::Rect r = platform::LayoutRect(*o, fw, fh);
      // Inside the panel, in order down it, none over the one above.
      EXPECT_GE(r.x, p.x);
      EXPECT_LE(r.x + r.width, p.x + p.width);
      EXPECT_GT(r.y, below);
      EXPECT_LE(r.y + r.height, p.y + p.height);
      below = r.y + r.height;
      // Its text on one line within it, at its own size, with room above and below.
      const platform::TextLabel* label = o->GetBehaviourInChildren<platform::TextLabel>();
      ASSERT_NE(label, nullptr);
      EXPECT_LT(renderer_->MeasureText(row.text, label->fontSize), r.width - 16) << row.text;
      EXPECT_LT(label->fontSize * 1.2f, r.height);
    }
  }
}

}  // namespace
