#pragma once
// Interface widgets: panels and images, text labels, sliders and buttons. An object's rectangle
// comes from its UiRect, laid out against its parent's rectangle (the screen at the top):
// anchors are fractions of the parent's rectangle, offsets are pixels added to the anchored
// corners. An object without a UiRect has its parent's rectangle. Pixels have their origin at
// the top-left corner, y downwards, as the pointer's.
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/math/color.h"
#include "platform/render/sprite.h"
#include "platform/scene/call_binding.h"
#include "platform/scene/describe.h"

namespace platform {

class TypeRegistry;

struct Vec2 {
  float x = 0, y = 0;
  friend bool operator==(Vec2 a, Vec2 b) = default;
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(float px, float py) const {
    return px >= x && px <= x + width && py >= y && py <= y + height;
  }
};

class UiRect : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "UiRect";
  static void Describe(TypeBuilder<UiRect>& t);
  Vec2 anchorMin{0, 0};
  Vec2 anchorMax{1, 1};
  Vec2 offsetMin{0, 0};
  Vec2 offsetMax{0, 0};
};

// The object's rectangle on a screen of this size.
Rect LayoutRect(const SceneObject& object, float screenWidth, float screenHeight);

class Widget : public Behaviour {
 public:
  Widget() { ListIn(SceneList::kWidgets); }
  bool raycastTarget = false;
  Rect ScreenRect(float screenWidth, float screenHeight) const {
    return LayoutRect(GetObject(), screenWidth, screenHeight);
  }

 protected:
  template <class T>
  static void DescribeRect(TypeBuilder<T>& t) {
    t.Field("raycastTarget", &T::raycastTarget);
  }
};

// A plain rectangle of colour, or a picture tinted by the colour; a panel is an image.
class Image : public Widget {
 public:
  static constexpr std::string_view kTypeName = "Image";
  static void Describe(TypeBuilder<Image>& t);
  Image() { raycastTarget = true; }
  void OnCreate() override { SetFillAmount(fillAmount); }
  void SetFillAmount(float f) { fillAmount = f < 0 ? 0 : (f > 1 ? 1 : f); }
  ColorRGBA color{1, 1, 1, 1};
  float fillAmount = 1;
  // Drawn stretched over the rectangle in place of the plain colour; none: a plain rectangle.
  const Sprite* sprite = nullptr;
};

class TextLabel : public Widget {
 public:
  static constexpr std::string_view kTypeName = "TextLabel";
  static void Describe(TypeBuilder<TextLabel>& t);
  // Text takes the pointer's rays like any widget; a click on a button's label reaches the button.
  TextLabel() { raycastTarget = true; }
  std::string text;
  ColorRGBA color{0, 0, 0, 1};
  float fontSize = 32;
  float minFontSize = 0;
};

class Slider : public Widget {
 public:
  static constexpr std::string_view kTypeName = "Slider";
  static void Describe(TypeBuilder<Slider>& t);
  Slider() { raycastTarget = true; }
  void OnCreate() override { SetValue(value); }
  // With smoothSeconds, eases what is drawn towards the value.
  void OnFrame() override;
  float Value() const { return value; }
  // The value as a fraction of the way from minValue to maxValue.
  float Fraction() const;
  // The fraction drawn: the value's at once, or with smoothSeconds one easing towards it (fast,
  // then settling) over that long from where it was drawn when the value changed. The first
  // frame shows the value as it is.
  float Shown() const { return smoothSeconds > 0 ? shown : Fraction(); }
  // Draws from this fraction again, easing on to the value (a fill that should grow afresh).
  void ShowFrom(float fraction);
  // Kept within minValue..maxValue.
  void SetValue(float v);
  void SetMinValue(float v) {
    minValue = v;
    SetValue(value);
  }
  void SetMaxValue(float v) {
    maxValue = v;
    SetValue(value);
  }
  float minValue = 0;
  float maxValue = 1;
  float value = 0;
  float smoothSeconds = 0;

 private:
  float shown = 0;
  float easeFrom_ = 0, easeTo_ = 0, easeTime_ = 0;
  bool framed_ = false;
};

// A click (press and release over it) calls the bound operation. While the pointer that
// pressed it is held it is pressed, and drawn so (darker and a little smaller) while the pointer
// is over it.
class Button : public Widget {
 public:
  static constexpr std::string_view kTypeName = "Button";
  static void Describe(TypeBuilder<Button>& t);
  Button() { raycastTarget = true; }
  bool Pressed() const { return pressed; }
  CallBinding onClick;
  bool interactable = true;

 private:
  friend class UiSystem;
  bool pressed = false;
};

// A panel's entrance: each time its object is switched on it grows from fromScale to its full
// size and fades in from nothing over `seconds`, easing out, it and everything under it. It runs
// on the interface's own time, so a panel shown while the game is paused comes in too.
class PanelAppear : public Widget {
 public:
  static constexpr std::string_view kTypeName = "PanelAppear";
  static void Describe(TypeBuilder<PanelAppear>& t);
  void OnEnable() override;
  // Put back as it rests, so a panel once shown and hidden is as one never shown.
  void OnDisable() override;
  // The interface's step of `seconds`, every frame, paused or not; the frame it was switched on
  // in draws it as it starts.
  void Advance(float seconds);
  float Opacity() const { return opacity; }

  float seconds = 0.3f;
  float fromScale = 0.85f;

 private:
  void Apply();
  float shownFor = 0;
  float opacity = 1;
  bool justShown_ = false;
};

// Registers the widget and audio source types with `types`.
void RegisterUiBehaviours(TypeRegistry& types);

}  // namespace platform
