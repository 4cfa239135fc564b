#pragma once

#include "platform/math/mathf.h"

namespace platform {

struct ColorRGBA {
  float r = 0, g = 0, b = 0, a = 0;

  static constexpr ColorRGBA White() { return {1, 1, 1, 1}; }
  static constexpr ColorRGBA Black() { return {0, 0, 0, 1}; }
  static constexpr ColorRGBA Clear() { return {0, 0, 0, 0}; }
};

constexpr bool operator==(ColorRGBA x, ColorRGBA y) {
  return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
constexpr bool operator!=(ColorRGBA x, ColorRGBA y) {
  return !(x == y);
}

// The colour blend: f = 0 is fully polluted, f = 1 fully healthy; out-of-range f is held at
// the ends so an overshooting health value cannot produce colours outside the two.
constexpr ColorRGBA Lerp(ColorRGBA polluted, ColorRGBA healthy, float f) {
  f = Clamp01(f);
  return {polluted.r + (healthy.r - polluted.r) * f, polluted.g + (healthy.g - polluted.g) * f,
          polluted.b + (healthy.b - polluted.b) * f, polluted.a + (healthy.a - polluted.a) * f};
}

}  // namespace platform
