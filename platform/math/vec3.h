/*
 * Supplies the three-float vector that the matrix, rotation and particle code passes by value,
 * with its arithmetic done component by component. Length, Normalized and Distance build on
 * SqrLength through one square root, while Approximately compares squares and skips the root. The
 * blends hand each component to the scalar LerpUnclamped of mathf.h, chosen by argument type.
 */
#pragma once

// World axes: x right, y up, z forward (left-handed).

#include <cmath>

#include "platform/math/mathf.h"

namespace platform {

struct Vec3 {
  float x = 0, y = 0, z = 0;

  static constexpr Vec3 Zero() { return {0, 0, 0}; }
  static constexpr Vec3 One() { return {1, 1, 1}; }
  static constexpr Vec3 Forward() { return {0, 0, 1}; }
  static constexpr Vec3 Backward() { return {0, 0, -1}; }
  static constexpr Vec3 Left() { return {-1, 0, 0}; }
  static constexpr Vec3 Right() { return {1, 0, 0}; }
  static constexpr Vec3 Up() { return {0, 1, 0}; }
  static constexpr Vec3 Down() { return {0, -1, 0}; }

  constexpr float SqrLength() const { return x * x + y * y + z * z; }
  float Length() const { return std::sqrt(SqrLength()); }
  // Too short to have a meaningful direction gives Zero rather than noise or NaN.
  Vec3 Normalized() const {
    float len = Length();
    // The result here is exactly Zero, so a caller can test for a missing direction with ==, as
    // Quat::AngleAxis does.
    if (len < 1e-5f) return Zero();
    return {x / len, y / len, z / len};
  }

  constexpr Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr Vec3& operator-=(Vec3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  constexpr Vec3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  constexpr Vec3& operator/=(float s) {
    x /= s;
    y /= s;
    z /= s;
    return *this;
  }
};

constexpr Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vec3 operator-(Vec3 a) {
  return {-a.x, -a.y, -a.z};
}
constexpr Vec3 operator*(Vec3 a, float s) {
  return {a.x * s, a.y * s, a.z * s};
}
constexpr Vec3 operator*(float s, Vec3 a) {
  return a * s;
}
constexpr Vec3 operator/(Vec3 a, float s) {
  return {a.x / s, a.y / s, a.z / s};
}
// Exact; use Approximately for computed values.
constexpr bool operator==(Vec3 a, Vec3 b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
constexpr bool operator!=(Vec3 a, Vec3 b) {
  return !(a == b);
}

constexpr float Dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Order matters, since swapping the arguments flips the sign: Cross(Right, Up) gives Forward, and
// Cross(Up, Right) gives Backward.
constexpr Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Distance(Vec3 a, Vec3 b) {
  return (b - a).Length();
}
constexpr Vec3 Scale(Vec3 a, Vec3 b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}

inline Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) {
  return {LerpUnclamped(a.x, b.x, t), LerpUnclamped(a.y, b.y, t), LerpUnclamped(a.z, b.z, t)};
}
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) {
  return LerpUnclamped(a, b, Clamp01(t));
}

// A straight step of at most maxDistanceDelta that arrives exactly and never overshoots.
inline Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistanceDelta) {
  Vec3 diff = target - current;
  float dist = diff.Length();
  // The zero test keeps a negative maxDistanceDelta from dividing by a zero distance. Going from
  // (0, 0, 0) to (3, 4, 0) with a delta of 2, the distance is 5, the factor 0.4 and the result
  // (1.2, 1.6, 0).
  if (dist == 0.0f || dist <= maxDistanceDelta) return target;
  return current + diff * (maxDistanceDelta / dist);
}

// eps is an absolute distance, unlike the scalar overload, whose tolerance grows with the values.
inline bool Approximately(Vec3 a, Vec3 b, float eps = 1e-5f) {
  return (b - a).SqrLength() <= eps * eps;
}

}  // namespace platform
