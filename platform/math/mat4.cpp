#include "platform/math/mat4.h"

#include <cmath>

namespace platform {

Mat4 Mat4::Translation(Vec3 t) {
  Mat4 r;
  r(0, 3) = t.x;
  r(1, 3) = t.y;
  r(2, 3) = t.z;
  return r;
}

Mat4 Mat4::Rotation(Quat q) {
  // Scaling by 2 / |q|^2 keeps a slightly drifted quaternion a pure rotation.
  float n = Dot(q, q);
  if (n == 0.0f) return Identity();
  const float s = 2.0f / n;
  const float xx = q.x * q.x * s, yy = q.y * q.y * s, zz = q.z * q.z * s;
  const float xy = q.x * q.y * s, xz = q.x * q.z * s, yz = q.y * q.z * s;
  const float wx = q.w * q.x * s, wy = q.w * q.y * s, wz = q.w * q.z * s;
  Mat4 r;
  r(0, 0) = 1.0f - (yy + zz);
  r(0, 1) = xy - wz;
  r(0, 2) = xz + wy;
  r(1, 0) = xy + wz;
  r(1, 1) = 1.0f - (xx + zz);
  r(1, 2) = yz - wx;
  r(2, 0) = xz - wy;
  r(2, 1) = yz + wx;
  r(2, 2) = 1.0f - (xx + yy);
  return r;
}

Mat4 Mat4::Scaling(Vec3 s) {
  Mat4 r;
  r(0, 0) = s.x;
  r(1, 1) = s.y;
  r(2, 2) = s.z;
  return r;
}

Mat4 Mat4::TRS(Vec3 t, Quat rot, Vec3 s) {
  // Built directly: each rotation column scaled by its axis, translation in the last column.
  Mat4 r = Rotation(rot);
  const float scale[3] = {s.x, s.y, s.z};
  for (int col = 0; col < 3; ++col) {
    for (int row = 0; row < 3; ++row)
      r(row, col) *= scale[col];
  }
  r(0, 3) = t.x;
  r(1, 3) = t.y;
  r(2, 3) = t.z;
  return r;
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r = Mat4::Zero();
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k)
        sum += a(row, k) * b(k, col);
      r(row, col) = sum;
    }
  }
  return r;
}

Vec3 Mat4::MultiplyPoint(Vec3 p) const {
  const Mat4& a = *this;
  Vec3 r{a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3),
         a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3),
         a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3)};
  float w = a(3, 0) * p.x + a(3, 1) * p.y + a(3, 2) * p.z + a(3, 3);
  // w is exactly 1 for affine matrices; 0 is a point at infinity and is left undivided.
  if (w != 1.0f && w != 0.0f) r /= w;
  return r;
}

Vec3 Mat4::MultiplyPoint3x4(Vec3 p) const {
  const Mat4& a = *this;
  return {a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3),
          a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3),
          a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3)};
}

Vec3 Mat4::MultiplyVector(Vec3 v) const {
  const Mat4& a = *this;
  return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z,
          a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z,
          a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z};
}

Mat4 Mat4::Inverse() const {
  // Cofactors from 2x2 minors of the top and bottom row pairs; double keeps the cancellation
  // in the determinant from eating the precision of well-conditioned matrices.
  double a[4][4];
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col)
      a[row][col] = (*this)(row, col);
  }
  const double s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
  const double s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
  const double s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
  const double s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  const double s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
  const double s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
  const double c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
  const double c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
  const double c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
  const double c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
  const double c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
  const double c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
  const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;

  // |det| can never exceed the product of the column lengths; far below it the columns are
  // dependent up to float rounding and an "inverse" would be noise.
  double bound = 1.0;
  for (int col = 0; col < 4; ++col) {
    double len2 = 0.0;
    for (int row = 0; row < 4; ++row)
      len2 += a[row][col] * a[row][col];
    bound *= std::sqrt(len2);
  }
  if (!(std::fabs(det) > 1e-6 * bound) || !std::isfinite(det)) return Zero();

  const double inv[4][4] = {
      {a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3, -a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3,
       a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3, -a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3},
      {-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1, a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1,
       -a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1, a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1},
      {a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0, -a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0,
       a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0, -a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0},
      {-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0, a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0,
       -a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0, a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0}};
  Mat4 r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col)
      r(row, col) = static_cast<float>(inv[row][col] / det);
  }
  return r;
}

Mat4 Mat4::Transpose() const {
  Mat4 r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col)
      r(row, col) = (*this)(col, row);
  }
  return r;
}

}  // namespace platform
