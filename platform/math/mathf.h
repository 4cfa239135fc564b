#pragma once

// Scalar helpers shared by the vector, rotation and colour types.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

constexpr float Clamp(float v, float lo, float hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
constexpr int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
constexpr float Clamp01(float v) {
  return Clamp(v, 0.0f, 1.0f);
}

// std::lerp lands exactly on both ends, so a finished tween sits exactly on its target.
inline float LerpUnclamped(float a, float b, float t) {
  return std::lerp(a, b, t);
}
inline float Lerp(float a, float b, float t) {
  return std::lerp(a, b, Clamp01(t));
}

// Where v sits between a and b, clamped to 0..1; an empty range counts as the start.
constexpr float InverseLerp(float a, float b, float v) {
  return a == b ? 0.0f : Clamp01((v - a) / (b - a));
}

// Zero counts as positive, so a result can always be used as a direction.
constexpr float Sign(float v) {
  return v >= 0.0f ? 1.0f : -1.0f;
}

// Steps by at most maxDelta and lands exactly on target instead of overshooting.
inline float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

// Wraps t into [0, length); a non-positive length gives 0.
inline float Repeat(float t, float length) {
  if (!(length > 0.0f)) return 0.0f;
  float r = t - std::floor(t / length) * length;
  // Tiny negative inputs round up to length itself; that is the same place as 0.
  return (r >= length || r < 0.0f) ? 0.0f : r;
}

// Shortest signed turn from a to b in degrees, in (-180, 180].
inline float DeltaAngle(float a, float b) {
  float d = Repeat(b - a, 360.0f);
  return d > 180.0f ? d - 360.0f : d;
}

// Relative for large values, absolute near zero, so it works at any scale.
inline bool Approximately(float a, float b) {
  float scale = std::max(std::fabs(a), std::fabs(b));
  return std::fabs(b - a) <= std::max(1e-6f * scale, 1e-6f);
}

}  // namespace platform
