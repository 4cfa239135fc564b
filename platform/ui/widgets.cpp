#include "platform/ui/widgets.h"

#include <string>

#include "platform/audio/audio.h"
#include "platform/scene/call_binding_codec.h"
#include "platform/scene/json_read.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/type_registry.h"

namespace platform {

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
}

void Button::Describe(TypeBuilder<Button>& t) {
  DescribeRect(t);
  t.Field("onClick", &Button::onClick);
  t.Field("interactable", &Button::interactable);
}

void RegisterUiBehaviours(TypeRegistry& r) {
  r.Register<UiRect>();
  r.Register<Image>();
  r.Register<TextLabel>();
  r.Register<Slider>();
  r.Register<Button>();
  r.Register<AudioSource>();
}

}  // namespace platform
