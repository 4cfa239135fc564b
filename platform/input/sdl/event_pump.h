#pragma once
// The window's input source on SDL: the mouse's left button and the first finger on a touch
// screen both drive the one pointer of play (whichever pressed first owns it until it is
// released), the right and middle buttons, keys by lower-case name ("w", "space", "left shift",
// "up") and the scroll wheel go to the editor. Positions are in drawable pixels, top-left
// origin, so they match what is drawn on a high-density screen too. It reads SDL's queue
// through the window (platform::sdl::Window), which keeps its own events (closing, focus, the
// fullscreen keys) for its poll.
#include <cstdint>

#include "platform/app/sdl/window.h"
#include "platform/input/input_source.h"

namespace platform {
class Input;
}

namespace platform::sdl {

// The scroll axis that one wheel notch gives.
inline constexpr float kScrollPerNotch = 0.1f;

class EventPump : public InputSource, public EventListener {
 public:
  // Listens to the window's events from now on, until it goes.
  EventPump(Window& window, Input& input);
  ~EventPump() override;
  EventPump(const EventPump&) = delete;
  EventPump& operator=(const EventPump&) = delete;

  // Reads every waiting event; the input's screen size follows the window's drawable size.
  void Pump() override;
  void OnEvent(const SDL_Event& e, float scaleX, float scaleY, int width, int height) override;

 private:
  enum class Owner : uint8_t { kNone, kMouse, kFinger };
  Window* window_;
  Input* input_;
  Owner owner_ = Owner::kNone;
  int64_t finger_ = 0;
};

}  // namespace platform::sdl
