#pragma once
// The interface's ray test and pointer clicks.
#include <functional>
#include <string>
#include <vector>

#include "platform/app/screen.h"
#include "platform/core/ref.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/ui/widgets.h"

namespace platform {

class UiSystem {
 public:
  void SetScreenSize(float width, float height) {
    width_ = width;
    height_ = height;
  }
  float ScreenWidth() const { return width_; }
  float ScreenHeight() const { return height_; }

  // The active widgets that take rays under a screen point, the top-most (drawn last) first.
  void RaycastAll(Scene& scene, float x, float y, std::vector<Widget*>& hits) const;
  bool IsOverUi(Scene& scene, float x, float y) const;

  // Presses and releases of the pointer over buttons; a click calls the binding. Errors of a
  // binding (its object gone) go to `warn`.
  void ProcessPointer(Scene& scene, const Input& input,
                      const std::function<void(const std::string&)>& warn);
  void Reset() { pressed_ = {}; }
  // The interface's own time, every frame whether the game is paused or not: panels coming in.
  void Animate(Scene& scene, float seconds);

 private:
  float width_ = kGameScreen.width, height_ = kGameScreen.height;
  Ref<Button> pressed_;
  mutable std::vector<Widget*> scratch_;
};

}  // namespace platform
