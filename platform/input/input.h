#pragma once
// Input as the game reads it during a frame: the one pointer (touch or the first mouse
// button), keys by name, and the scroll axis "Mouse ScrollWheel". A backend (the scripted
// timeline, the window later) feeds events between frames or at the start of one; the host
// calls EndFrame once the frame is done. Pixel positions have their origin at the top-left
// corner of the screen.
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/screen.h"
#include "platform/math/vec3.h"

namespace platform {

class Input {
 public:
  // Clears what only lasts one frame (presses, releases, scroll).
  void EndFrame();

  // Backend side. The pointer is touch or mouse button 0; buttons 1 (right) and 2 (middle) are
  // the editor's, and share the pointer's position.
  void PointerDown(float x, float y);
  void PointerMove(float x, float y);
  void PointerUp();
  void MouseButtonDown(int button, float x, float y);
  void MouseButtonUp(int button);
  void KeyDown(std::string_view name);
  void KeyUp(std::string_view name);
  void Scroll(float amount);
  void SetScreenSize(int width, int height);

  // Game side.
  bool PointerPressed() const { return pressed_; }
  bool PointerHeld() const { return held_; }
  bool PointerReleased() const { return released_; }
  Vec3 PointerPosition() const { return pointer_; }
  // Mouse buttons 0 to 2; 0 is the pointer. Other numbers read false.
  bool MouseButtonPressed(int button) const;
  bool MouseButtonHeld(int button) const;
  bool MouseButtonReleased(int button) const;
  bool KeyPressed(std::string_view name) const;
  bool KeyHeld(std::string_view name) const;
  bool KeyReleased(std::string_view name) const;
  // "Mouse ScrollWheel": the scroll of this frame; other axes read 0.
  float Axis(std::string_view name) const;
  int ScreenWidth() const { return width_; }
  int ScreenHeight() const { return height_; }

 private:
  struct Key {
    std::string name;
    bool held = false, pressed = false, released = false;
  };
  Key* FindKey(std::string_view name);
  const Key* FindKey(std::string_view name) const;

  struct Button {
    bool held = false, pressed = false, released = false;
  };
  static constexpr int kButtons = 3;
  Button buttons_[kButtons];  // 0 backs the pointer's flags below
  bool pressed_ = false, held_ = false, released_ = false;
  Vec3 pointer_;
  float scroll_ = 0;
  std::vector<Key> keys_;
  int width_ = kGameScreen.width, height_ = kGameScreen.height;
};

}  // namespace platform
