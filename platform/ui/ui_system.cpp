/*
 * Lays interface objects out on the screen and turns pointer presses and releases into button
 * clicks. The ray test needs the screen size set beforehand, and its first hit decides which
 * button takes the pointer. The held button is kept in pressed_ between calls, so a press and its
 * release may come frames apart. IsOverUi and ProcessPointer refill the same scratch list.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>

namespace platform {

Rect LayoutRect(const SceneObject& object, float screenWidth, float screenHeight) {
  Rect parent = object.Parent() ? LayoutRect(*object.Parent(), screenWidth, screenHeight)
                                : Rect{0, 0, screenWidth, screenHeight};
  const UiRect* r = object.GetBehaviour<UiRect>();
  if (!r) return parent;
  const Vec2 anchorMin = r->anchorMin, anchorMax = r->anchorMax, offsetMin = r->offsetMin,
             offsetMax = r->offsetMax;
  // With a parent at x 100 and 200 wide, anchors 0.5 to 1 and offsets 10 and -10 give x0 = 210 and
  // x1 = 290, a width of 80.
  float x0 = parent.x + anchorMin.x * parent.width + offsetMin.x;
  float y0 = parent.y + anchorMin.y * parent.height + offsetMin.y;
  float x1 = parent.x + anchorMax.x * parent.width + offsetMax.x;
  float y1 = parent.y + anchorMax.y * parent.height + offsetMax.y;
  return {x0, y0, x1 - x0, y1 - y0};
}

void Slider::SetValue(float v) {
  // The bounds may be given in either order, so they are sorted before clamping.
  float lo = minValue < maxValue ? minValue : maxValue;
  float hi = minValue < maxValue ? maxValue : minValue;
  value = v < lo ? lo : (v > hi ? hi : v);
}

void UiSystem::RaycastAll(Scene& scene, float x, float y, std::vector<Widget*>& hits) const {
  hits.clear();
  for (Behaviour* b : scene.ListedInSceneOrder(SceneList::kWidgets)) {
    auto* w = static_cast<Widget*>(b);
    if (!b->GetObject().PendingDestroy() && w->raycastTarget &&
        w->ScreenRect(width_, height_).Contains(x, y))
      hits.push_back(w);
  }
  // Scene order is drawing order: the last drawn is on top.
  std::reverse(hits.begin(), hits.end());
}

bool UiSystem::IsOverUi(Scene& scene, float x, float y) const {
  RaycastAll(scene, x, y, scratch_);
  return !scratch_.empty();
}

void UiSystem::ProcessPointer(Scene& scene, const Input& input,
                              const std::function<void(const std::string&)>& warn) {
  if (!input.PointerPressed() && !input.PointerReleased()) return;
  Vec3 p = input.PointerPosition();
  RaycastAll(scene, p.x, p.y, scratch_);
  Button* top = nullptr;
  // Only the top-most hit counts: a label inside a button leads up to it, while a widget with no
  // button above it blocks any button beneath.
  if (!scratch_.empty()) top = scratch_.front()->GetObject().GetBehaviourInParent<Button>();
  if (input.PointerPressed()) {
    if (Button* was = pressed_.Get()) was->pressed = false;
    pressed_ = (top && top->interactable) ? top : nullptr;
    if (top && top->interactable) top->pressed = true;
  }
  // Tested after the press, not instead of it, so a press and release arriving in one frame still
  // make a click.
  if (input.PointerReleased()) {
    Button* b = pressed_.Get();
    pressed_ = nullptr;
    if (b) b->pressed = false;
    if (b && b == top && b->interactable && b->ActiveAndEnabled() && b->onClick) {
      std::string error;
      if (!b->onClick.Invoke(scene, error)) warn(error);
    }
  }
}

void UiSystem::Animate(Scene& scene, float seconds) {
  for (Behaviour* b : scene.Listed(SceneList::kWidgets))
    if (auto* appear = dynamic_cast<PanelAppear*>(b)) appear->Advance(seconds);
}

}  // namespace platform
