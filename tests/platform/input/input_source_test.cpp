#include "platform/input/input_source.h"

#include <gtest/gtest.h>

#include "platform/input/input.h"

namespace platform {
namespace {

TimelineEvent Event(TimelineEvent::Kind kind, float x = 0, float y = 0, const char* text = "") {
  TimelineEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.text = text;
  e.amount = 2;
  return e;
}

// What a test pushes reaches the input on the next pump, in order, as a timeline feeds it; a
// call or a window event is no input and is refused.
TEST(ScriptedInputSource, FeedsWhatWasPushedOnTheNextPump) {
  Input input;
  ScriptedInputSource source(input);
  using Kind = TimelineEvent::Kind;
  EXPECT_TRUE(source.Push(Event(Kind::kPointerDown, 100, 200)));
  EXPECT_TRUE(source.Push(Event(Kind::kPointerMove, 150, 220)));
  EXPECT_TRUE(source.Push(Event(Kind::kKeyDown, 0, 0, "space")));
  EXPECT_TRUE(source.Push(Event(Kind::kScroll)));
  EXPECT_FALSE(source.Push(Event(Kind::kCall, 0, 0, "GameManager.Win")));
  EXPECT_FALSE(source.Push(Event(Kind::kWindow)));
  EXPECT_FALSE(input.PointerHeld()) << "nothing before the pump";
  source.Pump();
  EXPECT_TRUE(input.PointerPressed());
  EXPECT_FLOAT_EQ(input.PointerPosition().x, 150);
  EXPECT_FLOAT_EQ(input.PointerPosition().y, 220);
  EXPECT_TRUE(input.KeyPressed("space"));
  EXPECT_FLOAT_EQ(input.Axis("Mouse ScrollWheel"), 2);
  EXPECT_EQ(source.Fed(), 4u);

  input.EndFrame();
  source.Pump();
  EXPECT_TRUE(input.PointerHeld());
  EXPECT_FALSE(input.PointerPressed()) << "each event once";
  EXPECT_TRUE(source.Push(Event(Kind::kPointerUp)));
  EXPECT_TRUE(source.Push(Event(Kind::kKeyUp, 0, 0, "space")));
  source.Pump();
  EXPECT_TRUE(input.PointerReleased());
  EXPECT_TRUE(input.KeyReleased("space"));
  EXPECT_EQ(source.Pumps(), 3);
  EXPECT_EQ(source.Fed(), 6u);
}

}  // namespace
}  // namespace platform
