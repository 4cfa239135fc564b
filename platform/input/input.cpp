/*
 * Turns backend events into state the game can poll during a frame. A down or up event changes a
 * lasting held flag and sets a one-frame pressed or released flag, which EndFrame clears along
 * with the scroll. Pointer presses and releases go through mouse button 0, whose result is copied
 * into the pointer's own flags. Keys sit in a list that grows at a name's first press and is
 * searched by name.
 */
#include "platform/input/input.h"

#include <cctype>

namespace platform {

static std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void Input::EndFrame() {
  pressed_ = released_ = false;
  for (Button& b : buttons_)
    b.pressed = b.released = false;
  scroll_ = 0;
  for (Key& k : keys_)
    k.pressed = k.released = false;
}

void Input::PointerDown(float x, float y) {
  MouseButtonDown(0, x, y);
}

void Input::PointerMove(float x, float y) {
  pointer_ = {x, y, 0};
}

void Input::PointerUp() {
  MouseButtonUp(0);
}

void Input::MouseButtonDown(int button, float x, float y) {
  if (button < 0 || button >= kButtons) return;
  pointer_ = {x, y, 0};
  Button& b = buttons_[button];
  // A repeated down while held is no new press. A down and up within one frame leave pressed and
  // released both true, so a quick tap is still seen.
  if (!b.held) b.pressed = true;
  b.held = true;
  if (button == 0) {
    pressed_ = b.pressed;
    held_ = true;
  }
}

void Input::MouseButtonUp(int button) {
  if (button < 0 || button >= kButtons) return;
  Button& b = buttons_[button];
  if (b.held) b.released = true;
  b.held = false;
  if (button == 0) {
    released_ = b.released;
    held_ = false;
  }
}

bool Input::MouseButtonPressed(int button) const {
  return button >= 0 && button < kButtons && buttons_[button].pressed;
}
bool Input::MouseButtonHeld(int button) const {
  return button >= 0 && button < kButtons && buttons_[button].held;
}
bool Input::MouseButtonReleased(int button) const {
  return button >= 0 && button < kButtons && buttons_[button].released;
}

// Key names match without regard to case; no allocation, since the game asks every frame.
static bool SameName(std::string_view stored, std::string_view asked) {
  // Only the asked name is lowered here; the stored one must already be lower-case, which KeyDown
  // sees to.
  if (stored.size() != asked.size()) return false;
  for (size_t i = 0; i < asked.size(); ++i)
    if (stored[i] != std::tolower(static_cast<unsigned char>(asked[i]))) return false;
  return true;
}

Input::Key* Input::FindKey(std::string_view name) {
  for (Key& k : keys_)
    if (SameName(k.name, name)) return &k;
  return nullptr;
}
const Input::Key* Input::FindKey(std::string_view name) const {
  for (const Key& k : keys_)
    if (SameName(k.name, name)) return &k;
  return nullptr;
}

void Input::KeyDown(std::string_view name) {
  std::string n = Lower(name);
  Key* k = FindKey(n);
  if (!k) {
    keys_.push_back({n});
    // Growing the list may move its keys, so the pointer is taken after the push.
    k = &keys_.back();
  }
  if (!k->held) k->pressed = true;
  k->held = true;
}

void Input::KeyUp(std::string_view name) {
  Key* k = FindKey(name);
  if (!k || !k->held) return;
  k->held = false;
  k->released = true;
}

void Input::Scroll(float amount) {
  // Adds up within a frame: two events of 0.1 read as 0.2.
  scroll_ += amount;
}

void Input::SetScreenSize(int width, int height) {
  width_ = width;
  height_ = height;
}

bool Input::KeyPressed(std::string_view name) const {
  const Key* k = FindKey(name);
  return k && k->pressed;
}
bool Input::KeyHeld(std::string_view name) const {
  const Key* k = FindKey(name);
  return k && k->held;
}
bool Input::KeyReleased(std::string_view name) const {
  const Key* k = FindKey(name);
  return k && k->released;
}

float Input::Axis(std::string_view name) const {
  return name == "Mouse ScrollWheel" ? scroll_ : 0.0f;
}

}  // namespace platform
