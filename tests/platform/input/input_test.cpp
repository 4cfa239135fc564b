/*
 * Feeds an Input by hand and through an InputTimeline, then reads back what a game would see in
 * that frame. Presses, releases and scroll last until EndFrame, while held state lasts until the
 * matching up, so the tests call EndFrame wherever a new frame should begin. Parse turns JSON text
 * into a timeline or fills an error. Apply then feeds the Input the events that have come due and
 * puts calls and window events in the caller's vectors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/input/timeline.h"

namespace {

TEST(Input, PressAndReleaseLastOneFrameHoldLastsUntilRelease) {
  platform::Input in;
  in.PointerDown(10, 20);
  EXPECT_TRUE(in.PointerPressed());
  EXPECT_TRUE(in.PointerHeld());
  EXPECT_EQ(in.PointerPosition(), (platform::Vec3{10, 20, 0}));
  in.EndFrame();
  EXPECT_FALSE(in.PointerPressed());
  EXPECT_TRUE(in.PointerHeld());
  in.PointerDown(11, 20);  // a second down while held is not a new press
  EXPECT_FALSE(in.PointerPressed());
  in.PointerUp();
  EXPECT_TRUE(in.PointerReleased());
  EXPECT_FALSE(in.PointerHeld());
  in.EndFrame();
  EXPECT_FALSE(in.PointerReleased());
  in.PointerUp();  // up without down releases nothing
  EXPECT_FALSE(in.PointerReleased());
  // Down and up within one frame: both are seen by that frame.
  in.PointerDown(1, 1);
  // There is no EndFrame between the down and this up, so the press is still standing when the
  // release joins it. Only the held state is already gone.
  in.PointerUp();
  EXPECT_TRUE(in.PointerPressed());
  EXPECT_TRUE(in.PointerReleased());
  EXPECT_FALSE(in.PointerHeld());
}

TEST(Input, TheRightButtonIsNotThePointer) {
  platform::Input in;
  in.MouseButtonDown(1, 30, 40);
  EXPECT_TRUE(in.MouseButtonPressed(1));
  EXPECT_TRUE(in.MouseButtonHeld(1));
  EXPECT_FALSE(in.PointerHeld());  // steering never sees the editor's look drag
  // The position is shared between buttons: the right button moves it to (30, 40) although the
  // pointer is not held.
  EXPECT_EQ(in.PointerPosition(), (platform::Vec3{30, 40, 0}));
  in.PointerDown(50, 60);
  EXPECT_TRUE(in.MouseButtonHeld(0));
  EXPECT_TRUE(in.MouseButtonHeld(1));
  in.EndFrame();
  in.MouseButtonUp(1);
  EXPECT_TRUE(in.MouseButtonReleased(1));
  EXPECT_FALSE(in.PointerReleased());
  EXPECT_TRUE(in.PointerHeld());
  // Asking about a button number that was never pressed answers false.
  EXPECT_FALSE(in.MouseButtonHeld(7));
}

TEST(Input, KeysByNameIgnoreCaseAndScrollIsPerFrame) {
  platform::Input in;
  // Case is ignored both when feeding and when asking: the key goes down as "W", is found as "w",
  // and is released below as "w".
  in.KeyDown("W");
  EXPECT_TRUE(in.KeyPressed("w"));
  EXPECT_TRUE(in.KeyHeld("W"));
  EXPECT_FALSE(in.KeyHeld("s"));
  in.EndFrame();
  EXPECT_FALSE(in.KeyPressed("w"));
  EXPECT_TRUE(in.KeyHeld("w"));
  in.KeyUp("w");
  EXPECT_TRUE(in.KeyReleased("w"));
  EXPECT_FALSE(in.KeyHeld("w"));
  in.Scroll(0.2f);
  in.Scroll(0.1f);
  EXPECT_FLOAT_EQ(in.Axis("Mouse ScrollWheel"), 0.3f);
  // The wheel has moved in this frame, yet no other axis picks that up.
  EXPECT_EQ(in.Axis("Horizontal"), 0.0f);
  in.EndFrame();
  EXPECT_EQ(in.Axis("Mouse ScrollWheel"), 0.0f);
}

TEST(InputTimeline, AppliesEventsInTimeOrderUpToNow) {
  platform::InputTimeline t;
  std::string error;
  // The events are listed out of time order on purpose: the up at 1.0 comes first in the text but
  // must be applied after the down at 0.5.
  ASSERT_TRUE(platform::InputTimeline::Parse(R"({"screen": [800, 600], "events": [
      {"t": 1.0, "pointer": "up"},
      {"t": 0.5, "pointer": "down", "x": 270, "y": 800},
      {"t": 0.7, "pointer": "down", "x": 10, "y": 10, "button": 1},
      {"t": 0.5, "pointer": "move", "x": 300, "y": 800},
      {"t": 2.0, "key": "w", "action": "down"},
      {"t": 3.0, "scroll": -0.5},
      {"t": 4.0, "call": "GameManager.Win"}]})",
                                             "t.json", t, error))
      << error;
  EXPECT_EQ(t.ScreenWidth(), 800);
  EXPECT_EQ(t.ScreenHeight(), 600);
  platform::Input in;
  std::vector<std::string> calls;
  t.Apply(0.49, in, calls);
  EXPECT_FALSE(in.PointerHeld());
  // The bound is inclusive: 0.49 applied nothing, while 0.5 applies both events stamped 0.5.
  t.Apply(0.5, in, calls);
  EXPECT_TRUE(in.PointerPressed());
  // Same-time events keep their file order: the move after the down.
  EXPECT_EQ(in.PointerPosition().x, 300);
  in.EndFrame();
  // Two events fall due here: button 1 goes down at 0.7, then the up at 1.0, which names no
  // button, releases the pointer and leaves button 1 held.
  t.Apply(1.0, in, calls);
  EXPECT_TRUE(in.PointerReleased());
  EXPECT_TRUE(in.MouseButtonHeld(1));
  // One call may span a long gap: the key at 2.0 and the scroll at 3.0 both arrive, but the call
  // at 4.0 does not.
  t.Apply(3.0, in, calls);
  EXPECT_TRUE(in.KeyHeld("w"));
  EXPECT_FLOAT_EQ(in.Axis("Mouse ScrollWheel"), -0.5f);
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(t.Finished());
  // A call is handed back as text for the caller to run, so no GameManager is needed here.
  t.Apply(10, in, calls);
  EXPECT_EQ(calls, std::vector<std::string>{"GameManager.Win"});
  EXPECT_TRUE(t.Finished());
}

TEST(InputTimeline, WindowEventsGoToTheHostInOrder) {
  platform::InputTimeline t;
  std::string error;
  ASSERT_TRUE(platform::InputTimeline::Parse(R"({"events": [
      {"t": 2, "window": "restored"}, {"t": 1, "window": "focus-lost"},
      {"t": 1, "window": "minimised"}, {"t": 3, "window": "focus-gained"}]})",
                                             "t.json", t, error))
      << error;
  platform::Input in;
  std::vector<std::string> calls;
  std::vector<platform::WindowEvent> window;
  // Sorted by time with ties in file order: the two events at 1 come out as written, then the one
  // at 2, though it stands first in the text.
  t.Apply(2, in, calls, &window);
  EXPECT_EQ(window, (std::vector<platform::WindowEvent>{platform::WindowEvent::kFocusLost,
                                                        platform::WindowEvent::kMinimised,
                                                        platform::WindowEvent::kRestored}));
  t.Apply(3, in, calls);  // with nowhere to go they are passed over
  EXPECT_TRUE(t.Finished());
  EXPECT_STREQ(platform::WindowEventName(platform::WindowEvent::kFocusGained), "focus-gained");
}

TEST(InputTimeline, RefusesMalformedTimelinesNamingTheEvent) {
  // The second field is a fragment the error must contain, mostly the path to the faulty value,
  // with events counted from 0.
  struct Case {
    const char* text;
    const char* where;
  };
  // The two huge numbers fail at different stages: 1e999 overflows a double and is refused as a
  // number, while 1e300 is a valid double beyond a float's range and is refused at its scroll
  // field.
  const Case cases[] = {
      {"{", "not valid JSON"},
      {"[]", "at /:"},
      {R"({"screen": [0, 10]})", "at /screen"},
      {R"({"screen": [540, 960], "speed": 2})", "at /speed"},
      {R"({"events": {}})", "at /events"},
      {R"({"events": [{"pointer": "down", "x": 1, "y": 2}]})", "at /events/0/t"},
      {R"({"events": [{"t": -1, "scroll": 1}]})", "at /events/0/t"},
      {R"({"events": [{"t": 1, "pointer": "down", "x": 1}]})", "at /events/0"},
      {R"({"events": [{"t": 1, "pointer": "tap"}]})", "at /events/0/pointer"},
      {R"({"events": [{"t": 1, "key": "w"}]})", "at /events/0/action"},
      {R"({"events": [{"t": 1, "key": "", "action": "down"}]})", "at /events/0/key"},
      {R"({"events": [{"t": 1, "key": "nosuchkey", "action": "down"}]})",
       "at /events/0/key: unknown key name \"nosuchkey\""},
      {R"({"events": [{"t": 1, "key": "leftshift", "action": "up"}]})", "at /events/0/key"},
      {R"({"events": [{"t": 1, "scroll": "up"}]})", "at /events/0/scroll"},
      {R"({"events": [{"t": 1, "scroll": 1e300}]})", "at /events/0/scroll"},
      {R"({"events": [{"t": 1e999}]})", "number overflow"},
      {R"({"events": [{"t": 1, "call": "Win"}]})", "at /events/0/call"},
      {R"({"events": [{"t": 1}]})", "needs one of"},
      {R"({"events": [{"t": 1, "scroll": 1, "x": 3}]})", "at /events/0/x"},
      {R"({"events": [{"t": 1, "pointer": "down", "x": 1, "y": 1, "button": 3}]})",
       "at /events/0/button"},
      {R"({"events": [{"t": 1, "pointer": "move", "x": 1, "y": 1, "button": 1}]})",
       "at /events/0/button"},
      {R"({"events": [{"t": 1, "window": "blurred"}]})", "at /events/0/window"},
      {R"({"events": [{"t": 1, "window": 3}]})", "at /events/0/window"},
      {R"({"events": [{"t": 1, "window": "minimised", "x": 1}]})", "at /events/0/x"},
  };
  // Too deep to walk: refused before parsing, at the bracket that goes one level too far.
  {
    platform::InputTimeline t;
    std::string error;
    // The object is level 1 and its text before the first bracket takes 11 columns, so the 255th
    // bracket, at column 266, reaches level 256 and the next, at column 267, is one too deep.
    const std::string deep =
        "{\"events\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_FALSE(platform::InputTimeline::Parse(deep, "in.json", t, error));
    EXPECT_NE(
        error.find("in.json: not valid JSON: nested deeper than 256 levels at line 1, column 267"),
        std::string::npos)
        << error;
  }
  // Names are checked case-insensitively, as keys are looked up.
  platform::InputTimeline mixedCase;
  std::string mixedError;
  // Only case is forgiven: the space in the name counts, as "leftshift" is refused in the table
  // above.
  EXPECT_TRUE(platform::InputTimeline::Parse(
      R"({"events": [{"t": 1, "key": "Left Shift", "action": "down"}]})", "in.json", mixedCase,
      mixedError))
      << mixedError;
  for (const Case& c : cases) {
    // A fresh timeline and error for each case, so a message left by an earlier one cannot satisfy
    // the checks.
    platform::InputTimeline t;
    std::string error;
    EXPECT_FALSE(platform::InputTimeline::Parse(c.text, "in.json", t, error)) << c.text;
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the message opens with the source name given to Parse.
    EXPECT_EQ(error.rfind("in.json: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.where), std::string::npos) << c.text << " -> " << error;
  }
}

}  // namespace
