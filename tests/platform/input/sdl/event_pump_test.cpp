#include "platform/input/sdl/event_pump.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/input/input.h"
#include "platform/input/key_names.h"

namespace platform::sdl {
namespace {

class EventPumpTest : public ::testing::Test {
 protected:
  // As the window reads SDL's queue: its own events it keeps, the rest come to the pump, here
  // from a window of 270x480 drawn at 540x960 pixels, so every window position doubles.
  void Send(const SDL_Event& e) {
    if (!Window::TakeEvent(e, result)) pump.OnEvent(e, 2, 2, 540, 960);
  }
  void MouseButton(bool down, int button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = Uint8(button);
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    Send(e);
  }
  void MouseMove(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    Send(e);
  }
  void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    Send(e);
  }
  void Key(bool down, SDL_Keycode key, Uint16 mod = 0, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    Send(e);
  }

  Input input;
  Window window;
  EventPump pump{window, input};
  WindowEvents result;
};

TEST_F(EventPumpTest, LeftButtonDrivesThePointerInDrawablePixels) {
  MouseButton(true, SDL_BUTTON_LEFT, 100, 200);
  EXPECT_TRUE(input.PointerPressed());
  EXPECT_TRUE(input.PointerHeld());
  EXPECT_FLOAT_EQ(input.PointerPosition().x, 200);
  EXPECT_FLOAT_EQ(input.PointerPosition().y, 400);
  input.EndFrame();
  MouseMove(130, 200);
  EXPECT_FALSE(input.PointerPressed());
  EXPECT_TRUE(input.PointerHeld());
  EXPECT_FLOAT_EQ(input.PointerPosition().x, 260);
  MouseButton(false, SDL_BUTTON_LEFT, 140, 210);
  EXPECT_TRUE(input.PointerReleased());
  EXPECT_FALSE(input.PointerHeld());
  EXPECT_FLOAT_EQ(input.PointerPosition().x, 280);
}

TEST_F(EventPumpTest, FirstFingerOwnsThePointerUntilLifted) {
  Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
  EXPECT_TRUE(input.PointerPressed());
  EXPECT_FLOAT_EQ(input.PointerPosition().x, 270);
  EXPECT_FLOAT_EQ(input.PointerPosition().y, 240);
  input.EndFrame();
  // A second finger, and the mouse events SDL makes up from touches, leave the pointer alone.
  Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);
  Finger(SDL_FINGERMOTION, 8, 0.1f, 0.1f);
  MouseButton(true, SDL_BUTTON_LEFT, 10, 10, SDL_TOUCH_MOUSEID);
  MouseMove(10, 10, SDL_TOUCH_MOUSEID);
  EXPECT_FALSE(input.PointerPressed());
  EXPECT_FLOAT_EQ(input.PointerPosition().x, 270);
  Finger(SDL_FINGERMOTION, 7, 0.75f, 0.25f);
  EXPECT_FLOAT_EQ(input.PointerPosition().x, 405);
  // While a finger holds the pointer, a real mouse does not take it over.
  MouseButton(true, SDL_BUTTON_LEFT, 5, 5);
  MouseMove(5, 5);
  EXPECT_FALSE(input.PointerPressed());
  EXPECT_FLOAT_EQ(input.PointerPosition().x, 405);
  Finger(SDL_FINGERUP, 8, 0.1f, 0.1f);
  EXPECT_TRUE(input.PointerHeld());
  Finger(SDL_FINGERUP, 7, 0.8f, 0.3f);
  EXPECT_TRUE(input.PointerReleased());
  EXPECT_FALSE(input.PointerHeld());
}

TEST_F(EventPumpTest, EditorButtonsKeysAndWheel) {
  MouseButton(true, SDL_BUTTON_RIGHT, 50, 60);
  MouseButton(true, SDL_BUTTON_MIDDLE, 50, 60);
  EXPECT_TRUE(input.MouseButtonPressed(1));
  EXPECT_TRUE(input.MouseButtonPressed(2));
  EXPECT_FALSE(input.PointerHeld());

  struct Case {
    SDL_Keycode key;
    const char* name;
  };
  for (const Case& c : {Case{SDLK_w, "w"}, Case{SDLK_SPACE, "space"},
                        Case{SDLK_LSHIFT, "left shift"}, Case{SDLK_UP, "up"}}) {
    Key(true, c.key);
    EXPECT_TRUE(input.KeyPressed(c.name)) << c.name;
    EXPECT_TRUE(input.KeyHeld(c.name)) << c.name;
  }
  input.EndFrame();
  Key(true, SDLK_w, 0, /*repeat=*/true);
  EXPECT_FALSE(input.KeyPressed("w"));
  Key(false, SDLK_w);
  EXPECT_TRUE(input.KeyReleased("w"));
  EXPECT_FALSE(input.KeyHeld("w"));

  // A notch is a tenth of an axis unit, a flipped wheel turns the other way, and the notches of
  // one frame add up.
  struct Wheel {
    float notches;
    bool flipped;
    float axis;
  };
  for (const Wheel& c : {Wheel{1, false, 0.1f}, Wheel{-1, false, -0.1f}, Wheel{1, true, -0.1f},
                         Wheel{-1.5f, false, -0.15f}}) {
    input.EndFrame();
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = c.notches;
    wheel.wheel.direction = c.flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    Send(wheel);
    EXPECT_FLOAT_EQ(input.Axis("Mouse ScrollWheel"), c.axis) << c.notches;
  }
  input.EndFrame();
  SDL_Event notch{};
  notch.type = SDL_MOUSEWHEEL;
  notch.wheel.preciseY = 1;
  Send(notch);
  Send(notch);
  EXPECT_FLOAT_EQ(input.Axis("Mouse ScrollWheel"), 0.2f);
}

// A scripted run names keys as a window reports them: every name the timeline takes is one a
// key of this backend gives.
TEST_F(EventPumpTest, EveryKeyNameOfTheTimelineIsOneTheWindowGives) {
  for (int i = 0; i < platform::KeyNameCount(); ++i) {
    const std::string name(platform::KeyNameAt(i));
    const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
    ASSERT_NE(key, SDLK_UNKNOWN) << name;
    if (key == SDLK_F11) continue;  // the window's own: it toggles fullscreen
    Key(true, key);
    EXPECT_TRUE(input.KeyPressed(name)) << name;
    Key(false, key);
    input.EndFrame();
  }
  EXPECT_FALSE(platform::IsKeyName("nosuchkey"));
}

TEST_F(EventPumpTest, FullscreenKeysAndQuitAreTheWindowsNotTheGames) {
  Key(true, SDLK_F11);
  EXPECT_TRUE(result.toggleFullscreen);
  EXPECT_FALSE(input.KeyPressed("f11"));
  result = {};
  Key(true, SDLK_RETURN, KMOD_LALT);
  EXPECT_TRUE(result.toggleFullscreen);
  result = {};
  Key(true, SDLK_RETURN);
  EXPECT_FALSE(result.toggleFullscreen);
  EXPECT_TRUE(input.KeyPressed("return"));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Send(quit);
  EXPECT_TRUE(result.quit);
}

TEST_F(EventPumpTest, FocusLossAndMinimisingAreReportedAndTheirReturnsAreNot) {
  struct Case {
    Uint8 event;
    bool focusLost, minimised;
  };
  for (const Case& c :
       {Case{SDL_WINDOWEVENT_FOCUS_LOST, true, false}, Case{SDL_WINDOWEVENT_MINIMIZED, false, true},
        Case{SDL_WINDOWEVENT_FOCUS_GAINED, false, false},
        Case{SDL_WINDOWEVENT_RESTORED, false, false},
        Case{SDL_WINDOWEVENT_SIZE_CHANGED, false, false}}) {
    result = {};
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = c.event;
    Send(e);
    EXPECT_EQ(result.focusLost, c.focusLost) << int(c.event);
    EXPECT_EQ(result.minimised, c.minimised) << int(c.event);
    EXPECT_FALSE(result.quit) << int(c.event);
  }
  // None of them touches the pointer.
  EXPECT_FALSE(input.PointerPressed() || input.PointerHeld());
}

// Through SDL's own queue, whichever side reads it: the input's events reach the game when the
// window is polled first, the window's are kept for its poll when the input is pumped first,
// and the input's screen follows the drawable size.
TEST(EventQueue, TheWindowAndTheInputEachGetTheirOwnEventsWhicheverReadsFirst) {
  Window window;
  std::string error;
  ASSERT_TRUE(window.Open({.width = 96, .height = 64, .offscreen = true}, error)) << error;
  Input input;
  input.SetScreenSize(10, 10);
  EventPump pump(window, input);
  window.PollEvents();  // what opening the window said
  auto push = [](Uint32 type, auto&& fill) {
    SDL_Event e{};
    e.type = type;
    fill(e);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  };
  auto key = [&](Uint32 type, SDL_Keycode k) {
    push(type, [k](SDL_Event& e) { e.key.keysym.sym = k; });
  };
  auto focus = [&](Uint8 what) {
    push(SDL_WINDOWEVENT, [what](SDL_Event& e) { e.window.event = what; });
  };

  key(SDL_KEYDOWN, SDLK_w);
  focus(SDL_WINDOWEVENT_FOCUS_LOST);
  const WindowEvents first = window.PollEvents();
  EXPECT_TRUE(first.focusLost);
  EXPECT_TRUE(input.KeyPressed("w")) << "handed on while the window read the queue";

  key(SDL_KEYDOWN, SDLK_F11);
  key(SDL_KEYUP, SDLK_w);
  push(SDL_QUIT, [](SDL_Event&) {});
  pump.Pump();
  EXPECT_TRUE(input.KeyReleased("w"));
  EXPECT_FALSE(input.KeyPressed("f11"));
  int w = 0, h = 0;
  window.DrawableSize(w, h);
  EXPECT_EQ(input.ScreenWidth(), w);
  EXPECT_EQ(input.ScreenHeight(), h);
  const WindowEvents second = window.PollEvents();
  EXPECT_TRUE(second.toggleFullscreen);
  EXPECT_TRUE(second.quit);
  EXPECT_FALSE(second.focusLost) << "each poll says what came since the last";
  EXPECT_FALSE(window.PollEvents().quit);
}

}  // namespace
}  // namespace platform::sdl
