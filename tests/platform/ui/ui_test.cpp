/*
 * Drives the UI layer on scenes built in code and checks what layout, pointer handling, sliders
 * and drawing make of them. The fixture gives its tests a type registry, a scene, a UI system with
 * a 400 by 800 screen and an input object. Types are registered before a test parses a click
 * binding by name. Pointer tests feed the input, let the UI system process it against the scene,
 * then end the input frame. Smooth sliders and drawing read the same scene, the sliders advancing
 * what they show only when a frame step runs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/scene.h"
#include "platform/scene/call_binding.h"
#include "platform/scene/type_registry.h"
#include "platform/ui/ui_renderer.h"
#include "platform/ui/ui_system.h"
#include "support/alloc_count.h"

namespace {

// Stands in for game code at the far end of a button's binding: each call of Hit adds one, so a
// test can tell a click that arrived from one that didn't, or from one that arrived twice.
class Counter : public platform::Behaviour {
 public:
  // Binding texts name the type by this string and the method by the one given to Operation, so
  // renaming either means changing "UiCounter.Hit" in the click test too.
  static constexpr std::string_view kTypeName = "UiCounter";
  static void Describe(platform::TypeBuilder<Counter>& t) { t.Operation("Hit", &Counter::Hit); }
  void Hit() { ++hits; }
  int hits = 0;
};

class Ui : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RegisterUiBehaviours(types);
    types.Register<Counter>();
    scene.SetTypes(&types);
    ui.SetScreenSize(400, 800);
  }
  // Gives the object a rectangle and returns it. Anchors are fractions of the parent's rectangle
  // and offsets are pixels added to them; with the default zero offsets the anchors alone decide
  // the rectangle.
  platform::UiRect& Rect(platform::SceneObject& o, platform::Vec2 amin, platform::Vec2 amax,
                         platform::Vec2 omin = {}, platform::Vec2 omax = {}) {
    auto& r = scene.AddBehaviour<platform::UiRect>(o);
    r.anchorMin = amin;
    r.anchorMax = amax;
    r.offsetMin = omin;
    r.offsetMax = omax;
    return r;
  }
  // Presses and releases at one point in two separate input frames, each processed before EndFrame
  // closes it. A message reported by the UI system during either fails the test.
  void Click(float x, float y) {
    input.PointerDown(x, y);
    ui.ProcessPointer(scene, input, [](const std::string& w) { FAIL() << w; });
    input.EndFrame();
    input.PointerUp();
    ui.ProcessPointer(scene, input, [](const std::string& w) { FAIL() << w; });
    input.EndFrame();
  }

  // Declared before the scene, which is handed its address: members are destroyed in reverse
  // order, so the registry outlives the scene.
  platform::TypeRegistry types;
  platform::Scene scene{"S"};
  platform::UiSystem ui;
  platform::Input input;
};

TEST_F(Ui, RectanglesNestAnchorsAndPixelOffsets) {
  auto& panel = scene.CreateObject("Panel");
  // On 400 by 800 this spans x 100 to 300 and y 400 to 800.
  Rect(panel, {0.25f, 0.5f}, {0.75f, 1.0f});
  auto& inner = scene.CreateObject("Inner", &panel);
  // Anchored across the panel's lower y edge: x runs from 100 + 10 to 300 - 10, so 180 wide, and y
  // from 400 + 10 to 400 + 60, so 50 high.
  Rect(inner, {0, 0}, {1, 0}, {10, 10}, {-10, 60});
  auto& plain = scene.CreateObject("Plain", &inner);  // no rectangle of its own
  platform::Rect p = platform::LayoutRect(panel, 400, 800);
  EXPECT_FLOAT_EQ(p.x, 100);
  EXPECT_FLOAT_EQ(p.y, 400);
  EXPECT_FLOAT_EQ(p.width, 200);
  EXPECT_FLOAT_EQ(p.height, 400);
  platform::Rect i = platform::LayoutRect(inner, 400, 800);
  EXPECT_FLOAT_EQ(i.x, 110);
  EXPECT_FLOAT_EQ(i.y, 410);
  EXPECT_FLOAT_EQ(i.width, 180);
  EXPECT_FLOAT_EQ(i.height, 50);
  // An object without a rectangle takes its nearest parent's result unchanged.
  platform::Rect q = platform::LayoutRect(plain, 400, 800);
  EXPECT_FLOAT_EQ(q.x, i.x);
  EXPECT_FLOAT_EQ(q.height, i.height);
}

TEST_F(Ui, RaysHitTheTopMostActiveTargetAndClicksCallTheBinding) {
  auto& handler = scene.CreateObject("Handler");
  auto& counter = scene.AddBehaviour<Counter>(handler);
  auto& back = scene.CreateObject("Back");
  Rect(back, {0, 0}, {1, 1});
  scene.AddBehaviour<platform::Image>(back);
  auto& button = scene.CreateObject("Button");
  Rect(button, {0.25f, 0.25f}, {0.75f, 0.5f});
  scene.AddBehaviour<platform::Image>(button);
  auto& b = scene.AddBehaviour<platform::Button>(button);
  std::string error;
  ASSERT_TRUE(platform::CallBinding::Parse("Handler:UiCounter.Hit", b.onClick, error, types))
      << error;
  auto& label = scene.CreateObject("Label", &button);
  scene.AddBehaviour<platform::TextLabel>(
      label);  // on top, and the click goes through it to the button

  std::vector<platform::Widget*> hits;
  ui.RaycastAll(scene, 200, 300, hits);
  // Four widgets on three objects: the label, the button's Image and Button, and the background's
  // Image. Hits come topmost first, the reverse of drawing order.
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_EQ(&hits[0]->GetObject(), &label);
  EXPECT_EQ(&hits[1]->GetObject(), &button);
  EXPECT_EQ(&hits.back()->GetObject(), &back);
  EXPECT_TRUE(ui.IsOverUi(scene, 5, 5));

  Click(200, 300);
  EXPECT_EQ(counter.hits, 1);
  Click(5, 5);  // the background only
  EXPECT_EQ(counter.hits, 1);
  // Pressed on the button, released elsewhere: no click.
  input.PointerDown(200, 300);
  ui.ProcessPointer(scene, input, {});
  input.EndFrame();
  // This point lies in the background but outside the button, whose y range is 200 to 400.
  input.PointerMove(5, 700);
  input.PointerUp();
  ui.ProcessPointer(scene, input, {});
  input.EndFrame();
  EXPECT_EQ(counter.hits, 1);
  b.interactable = false;
  Click(200, 300);
  EXPECT_EQ(counter.hits, 1);
  b.interactable = true;
  button.SetActive(false);
  Click(200, 300);
  EXPECT_EQ(counter.hits, 1);
  EXPECT_TRUE(ui.IsOverUi(scene, 200, 300));  // the background still
  back.SetActive(false);
  // The label is still active itself, but its parent is not, so it no longer counts as a hit
  // either.
  EXPECT_FALSE(ui.IsOverUi(scene, 200, 300));
}

TEST(Widgets, SliderAndImageKeepTheirValuesInRange) {
  platform::Slider s;
  s.minValue = 0;
  s.maxValue = 100;
  s.SetValue(150);
  EXPECT_EQ(s.Value(), 100);
  s.SetValue(-1);
  EXPECT_EQ(s.Value(), 0);
  s.SetValue(65);
  // Lowering the maximum pulls the stored 65 down to 50; the limit isn't applied only to later
  // SetValue calls.
  s.SetMaxValue(50);
  EXPECT_EQ(s.Value(), 50);
  platform::Image i;
  i.SetFillAmount(1.5f);
  EXPECT_EQ(i.fillAmount, 1);
  i.SetFillAmount(-0.5f);
  EXPECT_EQ(i.fillAmount, 0);
}

// A slider with smoothSeconds draws its value easing, out-cubic, over that long; without, at once.
TEST_F(Ui, ASmoothSliderEasesWhatItDrawsOverItsSecondsWithoutAllocating) {
  platform::FrameClock clock;
  clock.frameTime = 0.02f;
  scene.SetClock(&clock);
  auto& smooth = scene.AddBehaviour<platform::Slider>(scene.CreateObject("Smooth"));
  auto& plain = scene.AddBehaviour<platform::Slider>(scene.CreateObject("Plain"));
  // Shown gives a fraction of the range, not the value: 20 of 100 is 0.2.
  smooth.maxValue = plain.maxValue = 100;
  smooth.smoothSeconds = 0.2f;
  smooth.SetValue(20);
  plain.SetValue(20);
  scene.RunFrameStep();
  EXPECT_FLOAT_EQ(smooth.Shown(), 0.2f) << "the first frame draws the value as it is";
  smooth.SetValue(60);
  plain.SetValue(60);
  EXPECT_FLOAT_EQ(plain.Shown(), 0.6f);
  EXPECT_FLOAT_EQ(smooth.Shown(), 0.2f) << "until a frame runs";
  // Ten frames of 0.02 s: 1 - (1 - k)^3 of the way at k = t / 0.2.
  for (int f = 1; f <= 10; ++f) {
    // After the first frame k is 0.1, the eased part is 1 - 0.729 = 0.271, and the slider shows
    // 0.2 + 0.4 * 0.271 = 0.3084.
    scene.RunFrameStep();
    const float k = f / 10.0f;
    EXPECT_NEAR(smooth.Shown(), 0.2f + 0.4f * (1 - (1 - k) * (1 - k) * (1 - k)), 1e-5f)
        << "frame " << f;
  }
  // Compared exactly, unlike the frames before: the last step must land on the target, not merely
  // close to it.
  EXPECT_EQ(smooth.Shown(), 0.6f);
  // Drawn from empty again, it grows back over the same time; a frame later nothing moves.
  smooth.ShowFrom(0);
  EXPECT_EQ(smooth.Shown(), 0);
  for (int f = 1; f <= 10; ++f)
    scene.RunFrameStep();
  EXPECT_EQ(smooth.Shown(), 0.6f);
  testsupport::ResetAllocCounts();
  {
    testsupport::CountingScope counting;
    smooth.SetValue(10);
    // Twenty frames are 0.4 s, twice the easing time, so both the moving and the settled frames
    // are counted.
    for (int f = 0; f < 20; ++f)
      scene.RunFrameStep();
  }
  EXPECT_EQ(testsupport::CurrentAllocCounts().allocations, 0u);
  EXPECT_EQ(smooth.Shown(), 0.1f);
}

// The widgets an interface renderer draws, in its order: enabled widgets of active objects not
// about to go, in scene order, a parent's before its children's; the headless renderer counts
// them.
TEST_F(Ui, RenderersDrawTheEnabledWidgetsOfActiveObjectsInSceneOrder) {
  auto& panel = scene.CreateObject("Panel");
  auto& back = scene.AddBehaviour<platform::Image>(panel);
  auto& label = scene.CreateObject("Label", &panel);
  auto& text = scene.AddBehaviour<platform::TextLabel>(label);
  auto& off = scene.CreateObject("Off");
  scene.AddBehaviour<platform::Image>(off);
  off.SetActive(false);
  auto& disabled = scene.CreateObject("Disabled");
  scene.AddBehaviour<platform::Image>(disabled).SetEnabled(false);
  auto& going = scene.CreateObject("Going");
  scene.AddBehaviour<platform::Image>(going);
  scene.Destroy(going);
  auto& button = scene.CreateObject("Button");
  auto& face = scene.AddBehaviour<platform::Image>(button);
  auto& press = scene.AddBehaviour<platform::Button>(button);
  std::vector<const platform::Widget*> drawn;
  platform::ForEachDrawnWidget(
      scene, [&](platform::SceneObject&, platform::Widget& w) { drawn.push_back(&w); });
  // Widgets on one object keep the order they were added in, so the button's Image comes before
  // its Button.
  const std::vector<const platform::Widget*> expected = {&back, &text, &face, &press};
  EXPECT_EQ(drawn, expected);

  platform::CountingUiRenderer renderer;
  std::string error;
  renderer.Render(scene, 400, 800);
  EXPECT_EQ(renderer.LastWidgets(), 0) << "before Init";
  ASSERT_TRUE(renderer.Init("content", error)) << error;
  renderer.SetPointer(10, 20, true, true);
  renderer.Render(scene, 400, 800);
  EXPECT_EQ(renderer.LastWidgets(), 4);
  EXPECT_EQ(renderer.LastDrawCalls(), 1) << "one batch";
  EXPECT_FLOAT_EQ(renderer.LastPointer().y, 20);
  EXPECT_TRUE(renderer.LastPointer().down);
  panel.SetActive(false);
  button.SetActive(false);
  renderer.Render(scene, 400, 800);
  // With both parents inactive no widget is left, and an empty frame makes no draw call rather
  // than an empty batch.
  EXPECT_EQ(renderer.LastDrawCalls(), 0);
  // The call before Init counts as a frame too, although it drew nothing.
  EXPECT_EQ(renderer.Frames(), 3);
  platform::CountingUiRenderer failing;
  failing.FailInit("fonts/DejaVuSans.ttf: not a TrueType font", true);
  EXPECT_FALSE(failing.Init("content", error));
  EXPECT_TRUE(failing.FailedOnContent());
}

}  // namespace
