#pragma once
// The window's input source in the browser: the canvas's touches, mouse, wheel and the page's
// keys, queued as the browser hands them over and fed into the game's Input on the next pump.
// The first finger down owns the one pointer until it lifts (other fingers are ignored); the
// mouse's left button is that pointer too, its right and middle buttons and the wheel (one notch
// a tenth of an axis unit) go to the editor. Positions are in canvas pixels, top-left origin.
// Touches and the wheel are kept from the page, so a drag never scrolls or zooms it. F11 and
// Alt+Enter are the window's (platform::web::Window), as on the desktop.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/app/web/window.h"
#include "platform/input/input_source.h"

namespace platform {
class Input;
}

namespace platform::web {

// The scroll axis one wheel notch gives, as on the desktop.
inline constexpr float kScrollPerNotch = 0.1f;

class EventSource : public InputSource {
 public:
  EventSource(Window& window, Input& input);
  ~EventSource() override;
  EventSource(const EventSource&) = delete;
  EventSource& operator=(const EventSource&) = delete;

  void Pump() override;

  // From the browser's callbacks (positions in CSS pixels of the canvas).
  void Touch(int kind, int64_t id, double x, double y);
  void MouseButton(bool down, int button, double x, double y);
  void MouseMove(double x, double y);
  void Wheel(double notches);
  // False where the browser keeps the key too: a code the game has no name for, or a chord of
  // Ctrl (or Cmd) other than the editor's Ctrl+S and Ctrl+N.
  bool Key(bool down, std::string_view code, bool repeat, bool alt, bool control);

  enum class Kind : uint8_t {
    kDown,
    kMove,
    kUp,
    kButtonDown,
    kButtonUp,
    kKeyDown,
    kKeyUp,
    kScroll
  };

 private:
  struct Event {
    Kind kind;
    int button;
    float x, y;
    std::string_view key;  // one of the game's static names
  };
  enum class Owner : uint8_t { kNone, kMouse, kFinger };
  void Push(const Event& e);
  float Scale() const;

  Window* window_;
  Input* input_;
  std::vector<Event> waiting_;
  Owner owner_ = Owner::kNone;
  int64_t finger_ = 0;
};

}  // namespace platform::web
