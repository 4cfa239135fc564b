#pragma once
// The three colours of a toon-shaded material (main "_Color", highlight "_HColor", shadow
// "_SColor"), each the colour blend of a polluted and a healthy colour.
#include <cstddef>
#include <cstdint>

#include "platform/math/color.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/render/toon_tints.h"
#include "platform/scene/describe.h"

namespace game {

struct ToonIds {
  int32_t color, high, shadow;
  static const ToonIds& Get() {
    static const ToonIds ids{platform::PropertyToId("_Color"), platform::PropertyToId("_HColor"),
                             platform::PropertyToId("_SColor")};
    return ids;
  }
};

// A polluted and a healthy colour of one property.
struct ColorPair {
  const platform::ColorRGBA& polluted;
  const platform::ColorRGBA& healthy;
};

inline platform::ToonTint BlendToon(float f, ColorPair main, ColorPair high, ColorPair shadow) {
  return {platform::Lerp(main.polluted, main.healthy, f),
          platform::Lerp(high.polluted, high.healthy, f),
          platform::Lerp(shadow.polluted, shadow.healthy, f)};
}

inline void SetToonColors(platform::Material& m, float f, ColorPair main, ColorPair high,
                          ColorPair shadow) {
  BlendToon(f, main, high, shadow).ApplyTo(m);
}

// On a renderer's own copy of a slot: a prop's colours, kept beside the other props' (Renderer).
inline void SetToonColors(platform::Renderer& r, size_t slot, float f, ColorPair main,
                          ColorPair high, ColorPair shadow) {
  r.SetOwnToonColors(slot, BlendToon(f, main, high, shadow));
}

// The healthy and polluted colour triple every prop declares, in the order the props list them.
template <class T>
void DescribePropColors(platform::TypeBuilder<T>& t) {
  t.Field("gColor", &T::gColor).Group("Healthy");
  t.Field("gHighlightColor", &T::gHighlightColor).Group("Healthy");
  t.Field("gShadowColor", &T::gShadowColor).Group("Healthy");
  t.Field("bColor", &T::bColor).Group("Polluted");
  t.Field("bHighlightColor", &T::bHighlightColor).Group("Polluted");
  t.Field("bShadowColor", &T::bShadowColor).Group("Polluted");
}

}  // namespace game
