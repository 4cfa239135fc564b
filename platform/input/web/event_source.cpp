/*
 * Collects browser events in a queue as they arrive and replays them into the game's input when
 * Pump runs. The callbacks unpack Emscripten's structures and call the matching method, which
 * scales positions to drawable pixels and queues the result. Touch and MouseButton share one
 * owner, so a finger and the left mouse button cannot both drive the pointer. That choice is made
 * on arrival, not in Pump, so the queue already holds a consistent sequence of presses and
 * releases.
 */
#include "platform/input/web/event_source.h"

#include <emscripten/html5.h>

#include "platform/input/input.h"
#include "platform/input/web/key_codes.h"

namespace platform::web {
namespace {

constexpr const char* kCanvas = "#canvas";
constexpr int kTouchStart = 0, kTouchMove = 1, kTouchEnd = 2;

EventSource* Self(void* data) {
  return static_cast<EventSource*>(data);
}

// A cancelled touch falls into the last case and counts as an end, so the pointer is released
// rather than left held.
EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* data) {
  const int kind = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? kTouchStart
                   : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? kTouchMove
                                                        : kTouchEnd;
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    // The list also holds fingers that did not change in this event; passing those on would repeat
    // moves or end a touch that is still down.
    if (t.isChanged) Self(data)->Touch(kind, t.identifier, double(t.targetX), double(t.targetY));
  }
  return EM_TRUE;  // no scrolling, zooming, or mouse events made up from the touch
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* data) {
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE)
    Self(data)->MouseMove(double(e->targetX), double(e->targetY));
  else
    Self(data)->MouseButton(type == EMSCRIPTEN_EVENT_MOUSEDOWN, e->button, double(e->targetX),
                            double(e->targetY));
  return EM_TRUE;
}

// Turns the delta into notches: 100 pixels or 3 lines downwards both give -1.
EM_BOOL OnWheel(int, const EmscriptenWheelEvent* e, void* data) {
  // Pixels (a notch is 100 of them in Chromium), lines (3 a notch) or pages.
  const double per = e->deltaMode == DOM_DELTA_PIXEL  ? 100.0
                     : e->deltaMode == DOM_DELTA_LINE ? 3.0
                                                      : 1.0;
  // The page's down is the wheel's towards the player, a negative notch on the desktop.
  Self(data)->Wheel(-e->deltaY / per);
  return EM_TRUE;
}

// The return value tells the browser whether to skip its own action for the key, and Key decides
// that. Control and the meta key count as the same modifier.
EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* data) {
  return Self(data)->Key(type == EMSCRIPTEN_EVENT_KEYDOWN, e->code, e->repeat, e->altKey,
                         e->ctrlKey || e->metaKey)
             ? EM_TRUE
             : EM_FALSE;
}

}  // namespace

// The callbacks keep this object's address as their user data, so it must stay in place until the
// destructor removes them. Keys are listened for on the window, not the canvas, so they arrive
// without the canvas having focus.
EventSource::EventSource(Window& window, Input& input) : window_(&window), input_(&input) {
  // Push takes the capacity as its limit, so this reserve is needed: at a capacity of 0 each event
  // would be dropped.
  waiting_.reserve(256);
  emscripten_set_touchstart_callback(kCanvas, this, EM_FALSE, OnTouch);
  emscripten_set_touchmove_callback(kCanvas, this, EM_FALSE, OnTouch);
  emscripten_set_touchend_callback(kCanvas, this, EM_FALSE, OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, this, EM_FALSE, OnTouch);
  emscripten_set_mousedown_callback(kCanvas, this, EM_FALSE, OnMouse);
  emscripten_set_mouseup_callback(kCanvas, this, EM_FALSE, OnMouse);
  emscripten_set_mousemove_callback(kCanvas, this, EM_FALSE, OnMouse);
  emscripten_set_wheel_callback(kCanvas, this, EM_FALSE, OnWheel);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, OnKey);
}

// A null callback removes the earlier one. Each registration in the constructor needs its match
// here, or the browser could call into a destroyed object.
EventSource::~EventSource() {
  emscripten_set_touchstart_callback(kCanvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_touchmove_callback(kCanvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_touchend_callback(kCanvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_mousedown_callback(kCanvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_mouseup_callback(kCanvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_mousemove_callback(kCanvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_wheel_callback(kCanvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
}

// Drawable pixels per CSS pixel, taken from the width and used for both axes. A canvas 800 wide in
// CSS and 1600 in pixels gives 2, so a touch at (100, 50) becomes (200, 100). A canvas without
// width gives 1, which avoids dividing by zero.
float EventSource::Scale() const {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
  int w = 0, h = 0;
  window_->DrawableSize(w, h);
  return cssW > 0 ? static_cast<float>(w / cssW) : 1.0f;
}

void EventSource::Push(const Event& e) {
  // A page that stopped drawing (hidden) still gets events; past a frame's worth the oldest
  // moves would do nothing anyway, so the queue stops growing there.
  if (waiting_.size() < waiting_.capacity()) waiting_.push_back(e);
}

void EventSource::Touch(int kind, int64_t id, double x, double y) {
  const float s = Scale();
  const float px = static_cast<float>(x) * s, py = static_cast<float>(y) * s;
  if (kind == kTouchStart) {
    // The first finger keeps the pointer until it lifts; a further finger, or one landing while
    // the mouse holds it, is ignored.
    if (owner_ != Owner::kNone) return;
    owner_ = Owner::kFinger;
    finger_ = id;
    Push({Kind::kDown, 0, px, py, {}});
    return;
  }
  if (owner_ != Owner::kFinger || id != finger_) return;
  // Also queued for an end, so the release happens at the finger's last position.
  Push({Kind::kMove, 0, px, py, {}});
  if (kind == kTouchEnd) {
    owner_ = Owner::kNone;
    Push({Kind::kUp, 0, px, py, {}});
  }
}

void EventSource::MouseButton(bool down, int button, double x, double y) {
  const float s = Scale();
  const float px = static_cast<float>(x) * s, py = static_cast<float>(y) * s;
  if (button == 0) {
    // A press made while a finger owns the pointer is dropped, and so is its release, since the
    // mouse never became the owner.
    if (down && owner_ == Owner::kNone) {
      owner_ = Owner::kMouse;
      Push({Kind::kDown, 0, px, py, {}});
    } else if (!down && owner_ == Owner::kMouse) {
      owner_ = Owner::kNone;
      Push({Kind::kMove, 0, px, py, {}});
      Push({Kind::kUp, 0, px, py, {}});
    }
  } else if (button == 1 || button == 2) {
    // The page's middle is 1 and right 2; the game's right is 1 and middle 2.
    Push({down ? Kind::kButtonDown : Kind::kButtonUp, button == 2 ? 1 : 2, px, py, {}});
  }
}

void EventSource::MouseMove(double x, double y) {
  // With no owner the mouse still moves the pointer, so hovering works; only a finger shuts it
  // out.
  if (owner_ == Owner::kFinger) return;
  const float s = Scale();
  Push({Kind::kMove, 0, static_cast<float>(x) * s, static_cast<float>(y) * s, {}});
}

void EventSource::Wheel(double notches) {
  // A scroll has no position, so its amount travels in the x field, where Pump reads it.
  Push({Kind::kScroll, 0, static_cast<float>(notches) * kScrollPerNotch, 0, {}});
}

// Returns true when the page should keep the key from the browser. Control with "s" is queued and
// kept; control with "r" is queued too, but the browser still acts on it.
bool EventSource::Key(bool down, std::string_view code, bool repeat, bool alt, bool control) {
  const std::string_view name = KeyNameOfCode(code);
  if (name.empty()) return false;
  // The editor's chords are its own; the browser's other ones (reload, a new tab) stay the
  // browser's, though the game sees the keys too.
  const bool browsers = control && name != "s" && name != "n";
  // The fullscreen keys go to the window and are not queued as presses. Their release is still
  // queued, which does no harm because the input ignores an up for a key that is not held.
  if (down && !repeat && (name == "f11" || (name == "return" && alt))) {
    window_->NoteFullscreenKey();
    return true;
  }
  // Repeats are left out of the queue, yet the result below still applies to them, so a held key
  // does not set off the browser's action.
  if (!repeat) Push({down ? Kind::kKeyDown : Kind::kKeyUp, 0, 0, 0, name});
  return !browsers;
}

void EventSource::Pump() {
  for (const Event& e : waiting_) {
    switch (e.kind) {
      case Kind::kDown:
        input_->PointerDown(e.x, e.y);
        break;
      case Kind::kMove:
        input_->PointerMove(e.x, e.y);
        break;
      case Kind::kUp:
        input_->PointerUp();
        break;
      case Kind::kButtonDown:
        input_->MouseButtonDown(e.button, e.x, e.y);
        break;
      case Kind::kButtonUp:
        input_->MouseButtonUp(e.button);
        break;
      case Kind::kKeyDown:
        input_->KeyDown(e.key);
        break;
      case Kind::kKeyUp:
        input_->KeyUp(e.key);
        break;
      case Kind::kScroll:
        input_->Scroll(e.x);
        break;
    }
  }
  // Clearing leaves the capacity as it was, so the limit in Push holds for the next frame.
  waiting_.clear();
  int w = 0, h = 0;
  window_->DrawableSize(w, h);
  // A size of zero is passed over, so the input keeps the last usable screen size.
  if (w > 0 && h > 0 && (w != input_->ScreenWidth() || h != input_->ScreenHeight()))
    input_->SetScreenSize(w, h);
}

}  // namespace platform::web
