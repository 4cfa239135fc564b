/*
 * Describes the widgets' fields for reading and writing, and holds the behaviour of the two that
 * change over time. A slider eases its drawn fraction from OnFrame, using frame time, while a
 * panel's entrance starts in OnEnable and moves on only when Advance is called. Both ease with the
 * same out-cubic curve and stop exactly on their end value.
 */
#include "platform/ui/widgets.h"

#include <string>

#include "platform/audio/audio.h"
#include "platform/scene/call_binding_codec.h"
#include "platform/scene/json_read.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/type_registry.h"

namespace platform {

// Declared ahead of UiRect::Describe because a specialisation must come before the first use that
// would instantiate the general template.
template <>
struct FieldCodec<Vec2> {
  static const CodecOps& Ops();
};

namespace {

void ReadVec2(const CodecOps&, void* pv, const Json& j, const std::string& at, LoadContext&) {
  float f[2];
  ReadFloats(f, 2, j, at, "[x, y]");
  *static_cast<Vec2*>(pv) = {f[0], f[1]};
}

Json WriteVec2(const CodecOps&, const void* pv) {
  const Vec2& v = *static_cast<const Vec2*>(pv);
  return Json::array({JsonFloat(v.x), JsonFloat(v.y)});
}

}  // namespace

const CodecOps& FieldCodec<Vec2>::Ops() {
  static constexpr CodecOps ops{"vector [x, y]", &ReadVec2, &WriteVec2, &CopyAsIs<Vec2>};
  return ops;
}

void UiRect::Describe(TypeBuilder<UiRect>& t) {
  t.Field("anchorMin", &UiRect::anchorMin);
  t.Field("anchorMax", &UiRect::anchorMax);
  t.Field("offsetMin", &UiRect::offsetMin);
  t.Field("offsetMax", &UiRect::offsetMax);
}

void Image::Describe(TypeBuilder<Image>& t) {
  DescribeRect(t);
  t.Field("color", &Image::color);
  t.Field("fillAmount", &Image::fillAmount).Range(0, 1);
  t.Field("sprite", &Image::sprite)
      .Help("A picture drawn over the rectangle, tinted by the colour.");
}

void TextLabel::Describe(TypeBuilder<TextLabel>& t) {
  DescribeRect(t);
  t.Field("text", &TextLabel::text);
  t.Field("color", &TextLabel::color);
  t.Field("fontSize", &TextLabel::fontSize);
  t.Field("minFontSize", &TextLabel::minFontSize)
      .Help(
          "Above 0, the text shrinks from fontSize towards this size until it fits its "
          "rectangle; 0 keeps fontSize whatever the fit.");
}

void Slider::Describe(TypeBuilder<Slider>& t) {
  DescribeRect(t);
  t.Field("minValue", &Slider::minValue);
  t.Field("maxValue", &Slider::maxValue);
  t.Field("value", &Slider::value);
  t.Field("smoothSeconds", &Slider::smoothSeconds)
      .Range(0, 5)
      .Help("Above 0, a change of the value is drawn easing over this long; 0 draws it at once.");
  t.State("shown", &Slider::shown);
}

float Slider::Fraction() const {
  // The range may be negative: from 10 down to 0, a value of 7.5 gives -2.5 / -10 = 0.25. Equal
  // bounds would divide by zero, so they count as empty.
  const float range = maxValue - minValue;
  if (range == 0) return 0;
  const float f = (value - minValue) / range;
  return f < 0 ? 0 : (f > 1 ? 1 : f);
}

void Slider::ShowFrom(float fraction) {
  // easeTo_ is left alone: the next OnFrame finds shown away from it and eases back over the full
  // smoothSeconds. Before the first frame this has no effect, since that frame snaps to the value.
  shown = easeFrom_ = fraction < 0 ? 0 : (fraction > 1 ? 1 : fraction);
  easeTime_ = 0;
}

void Slider::OnFrame() {
  const float target = Fraction();
  if (!framed_ || smoothSeconds <= 0) {
    framed_ = true;
    shown = easeFrom_ = easeTo_ = target;
    return;
  }
  // A value changed in mid-ease starts a new ease from what is drawn now, so the fill doesn't
  // jump.
  if (target != easeTo_) {
    easeFrom_ = shown;
    easeTo_ = target;
    easeTime_ = 0;
  }
  if (shown == easeTo_) return;
  easeTime_ += FrameTime();
  const float k = easeTime_ >= smoothSeconds ? 1 : easeTime_ / smoothSeconds;
  // Halfway through, k = 0.5 gives e = 0.875, so an ease from 0.2 to 1 already shows 0.9.
  const float e = 1 - (1 - k) * (1 - k) * (1 - k);  // out-cubic
  // The last step assigns the target itself rather than the computed sum, which rounding could
  // leave slightly off; the exact comparison above relies on it.
  shown = k >= 1 ? easeTo_ : easeFrom_ + (easeTo_ - easeFrom_) * e;
}

void Button::Describe(TypeBuilder<Button>& t) {
  DescribeRect(t);
  t.Field("onClick", &Button::onClick);
  t.Field("interactable", &Button::interactable);
  t.State("pressed", &Button::pressed);
}

void PanelAppear::Describe(TypeBuilder<PanelAppear>& t) {
  t.Field("seconds", &PanelAppear::seconds).Range(0, 5).Help("How long the entrance takes.");
  t.Field("fromScale", &PanelAppear::fromScale)
      .Range(0, 1)
      .Help("The size it grows from, a fraction of its own.");
  t.State("shownFor", &PanelAppear::shownFor);
  t.State("opacity", &PanelAppear::opacity);
}

void PanelAppear::OnEnable() {
  shownFor = 0;
  justShown_ = true;
  Apply();
}

void PanelAppear::OnDisable() {
  shownFor = 0;
  opacity = 1;
  justShown_ = false;
  // The node's scale belongs to this behaviour: whatever it was before the entrance, it ends as 1.
  GetNode().SetLocalScale({1, 1, 1});
}

void PanelAppear::Advance(float dt) {
  // The first step after being switched on is dropped, whatever its length, so the entrance is
  // drawn once at its starting size.
  if (justShown_) {
    justShown_ = false;
    return;
  }
  if (shownFor >= seconds) return;
  // Held at seconds, so the last Apply runs with k = 1 and later calls return early.
  shownFor = shownFor + dt < seconds ? shownFor + dt : seconds;
  Apply();
}

void PanelAppear::Apply() {
  // With no duration the panel is complete at once, which also avoids dividing by zero.
  const float k = seconds > 0 ? shownFor / seconds : 1;
  const float e = 1 - (1 - k) * (1 - k) * (1 - k);  // out-cubic
  opacity = e;
  // At k = 0.5 and fromScale 0.85, the scale is 0.85 + 0.15 * 0.875, about 0.98.
  const float s = fromScale + (1 - fromScale) * e;
  GetNode().SetLocalScale({s, s, 1});
}

void RegisterUiBehaviours(TypeRegistry& r) {
  r.Register<UiRect>();
  r.Register<Image>();
  r.Register<TextLabel>();
  r.Register<Slider>();
  r.Register<Button>();
  r.Register<PanelAppear>();
  r.Register<AudioSource>();
}

}  // namespace platform
