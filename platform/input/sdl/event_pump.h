#pragma once
// Turns SDL's events into the game's input: the mouse's left button and the first finger on a
// touch screen both drive the one pointer of play (whichever pressed first owns it until it is
// released), the right and middle buttons, keys by lower-case name ("w", "space", "left shift",
// "up") and the scroll wheel go to the editor; losing focus and being minimised are reported for
// the game to pause. Positions are in drawable pixels, top-left
// origin, so they match what is drawn on a high-density screen too.
#include <cstdint>

union SDL_Event;

namespace host {
class Input;
}

namespace host::sdl {

class Window;

struct PumpResult {
  bool quit = false;              // the window was closed (or the process asked to stop)
  bool resized = false;           // the drawable size changed
  bool toggleFullscreen = false;  // F11 or Alt+Enter
  bool focusLost = false;         // the window lost the keyboard focus
  bool minimised = false;         // the window was minimised
};

class EventPump {
 public:
  explicit EventPump(Input& input) : input_(&input) {}
  // Reads every waiting event; the input's screen size follows the window's drawable size.
  PumpResult Pump(Window& window);
  // One event, with the scale from window to drawable pixels and the drawable size.
  void Handle(const SDL_Event& e, float scaleX, float scaleY, int width, int height,
              PumpResult& result);

 private:
  enum class Owner : uint8_t { kNone, kMouse, kFinger };
  Input* input_;
  Owner owner_ = Owner::kNone;
  int64_t finger_ = 0;
};

}  // namespace host::sdl
