#pragma once

#include "platform/math/quat.h"
#include "platform/math/vec3.h"

namespace platform {

// Column-major: m[col * 4 + row], so the translation sits in m[12..14].
struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static constexpr Mat4 Identity() { return {}; }
  static constexpr Mat4 Zero() { return {{}}; }
  static Mat4 Translation(Vec3 t);
  static Mat4 Rotation(Quat q);
  static Mat4 Scaling(Vec3 s);
  // Scale, then rotate, then translate: T * R * S.
  static Mat4 TRS(Vec3 t, Quat r, Vec3 s);

  constexpr float& operator()(int row, int col) { return m[col * 4 + row]; }
  constexpr float operator()(int row, int col) const { return m[col * 4 + row]; }

  // Full projective transform; divides by w unless the bottom row is affine.
  Vec3 MultiplyPoint(Vec3 p) const;
  // Rotation, scale and translation only; the cheap path for scene transforms.
  Vec3 MultiplyPoint3x4(Vec3 p) const;
  // Directions ignore translation.
  Vec3 MultiplyVector(Vec3 v) const;
  // A singular (or numerically singular) matrix gives the zero matrix.
  Mat4 Inverse() const;
  Mat4 Transpose() const;
};

Mat4 operator*(const Mat4& a, const Mat4& b);

}  // namespace platform
