#include "platform/input/sdl/event_pump.h"

#include <SDL.h>

#include <cctype>
#include <string>

#include "platform/app/sdl/window.h"
#include "platform/input/input.h"

namespace platform::sdl {
namespace {

// SDL's key names ("Left Shift", "Space", "A") as the game names keys.
void KeyName(SDL_Keycode key, char* out, size_t room) {
  const char* name = SDL_GetKeyName(key);
  size_t n = 0;
  for (; name && name[n] && n + 1 < room; ++n)
    out[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[n])));
  out[n] = '\0';
}

}  // namespace

EventPump::EventPump(Window& window, Input& input) : window_(&window), input_(&input) {
  // Touches drive the pointer themselves: the mouse events SDL would make up from them are not
  // wanted (and are ignored where they still come).
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  window_->SetEventListener(this);
}

EventPump::~EventPump() {
  window_->SetEventListener(nullptr);
}

void EventPump::Pump() {
  // The size before the events are read, as the events' scale is.
  int w = 0, h = 0;
  window_->DrawableSize(w, h);
  window_->ReadEvents();
  if (w > 0 && h > 0 && (w != input_->ScreenWidth() || h != input_->ScreenHeight()))
    input_->SetScreenSize(w, h);
}

void EventPump::OnEvent(const SDL_Event& e, float sx, float sy, int width, int height) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Mouse events SDL makes up from touches would press the pointer twice.
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      const float x = float(e.button.x) * sx, y = float(e.button.y) * sy;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      if (e.button.button == SDL_BUTTON_LEFT) {
        if (down && owner_ == Owner::kNone) {
          owner_ = Owner::kMouse;
          input_->PointerDown(x, y);
        } else if (!down && owner_ == Owner::kMouse) {
          owner_ = Owner::kNone;
          input_->PointerMove(x, y);
          input_->PointerUp();
        }
      } else if (e.button.button == SDL_BUTTON_RIGHT || e.button.button == SDL_BUTTON_MIDDLE) {
        const int b = e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        if (down)
          input_->MouseButtonDown(b, x, y);
        else
          input_->MouseButtonUp(b);
      }
      break;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || owner_ == Owner::kFinger) break;
      input_->PointerMove(float(e.motion.x) * sx, float(e.motion.y) * sy);
      break;
    case SDL_MOUSEWHEEL:
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      // One notch is a tenth of an axis unit, as the scripted sessions step: the editor picks one
      // item and raises a road by 0.2 per notch.
      input_->Scroll(kScrollPerNotch * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED
                                            ? -e.wheel.preciseY
                                            : e.wheel.preciseY));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions come as fractions of the window.
      const float x = e.tfinger.x * float(width), y = e.tfinger.y * float(height);
      const int64_t id = int64_t(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        if (owner_ != Owner::kNone) break;
        owner_ = Owner::kFinger;
        finger_ = id;
        input_->PointerDown(x, y);
      } else if (owner_ == Owner::kFinger && id == finger_) {
        input_->PointerMove(x, y);
        if (e.type == SDL_FINGERUP) {
          owner_ = Owner::kNone;
          input_->PointerUp();
        }
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_Keycode key = e.key.keysym.sym;
      if (e.key.repeat) break;
      char name[64];
      KeyName(key, name, sizeof name);
      if (!name[0]) break;
      if (e.type == SDL_KEYDOWN)
        input_->KeyDown(name);
      else
        input_->KeyUp(name);
      break;
    }
    default:
      break;
  }
}

}  // namespace platform::sdl
