#include "platform/math/quat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/math/trig.h"

namespace platform {
namespace {

Quat AxisTurn(float degrees, float ax, float ay, float az) {
  float half = degrees * kDeg2Rad * 0.5f;
  float s = Sin(half);
  return {ax * s, ay * s, az * s, Cos(half)};
}

// Rotation whose columns are the given orthonormal right, up and forward axes.
Quat FromBasis(Vec3 r, Vec3 u, Vec3 f) {
  const float m00 = r.x, m10 = r.y, m20 = r.z;
  const float m01 = u.x, m11 = u.y, m21 = u.z;
  const float m02 = f.x, m12 = f.y, m22 = f.z;
  // Divide by the largest of the four candidates so the square root never nears zero.
  Quat q;
  float trace = m00 + m11 + m22;
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.Normalized();
}

// Shortest turn taking +z onto the unit vector f.
Quat FromForward(Vec3 f) {
  if (f.z < -0.999999f) return AxisTurn(180.0f, 0, 1, 0);  // any axis works; yaw looks natural
  // Cross(Forward, f) scaled by sin, with w = 1 + cos: the half-angle falls out on normalising.
  return Quat{-f.y, f.x, 0.0f, 1.0f + f.z}.Normalized();
}

float WrapDegrees(double radians) {
  return Repeat(static_cast<float>(radians * (180.0 / std::numbers::pi)), 360.0f);
}

// cos(pitch) under which a rotation counts as looking straight up or down (about 0.0006
// degrees). Euler(90, ...) built in float lands within ~1e-7 of the pole; folding roll into
// yaw this close moves the rotation by at most ~0.002 degrees.
constexpr double kGimbalCos = 1e-5;

}  // namespace

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
  Vec3 n = axis.Normalized();
  if (n == Vec3::Zero()) return Identity();
  return AxisTurn(degrees, n.x, n.y, n.z);
}

Quat Quat::Euler(float x, float y, float z) {
  return AxisTurn(y, 0, 1, 0) * AxisTurn(x, 1, 0, 0) * AxisTurn(z, 0, 0, 1);
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.Normalized();
  if (f == Vec3::Zero()) return Identity();
  Vec3 r = Cross(up.Normalized(), f);
  float rLen = r.Length();
  if (rLen < 1e-5f) return FromForward(f);
  r /= rLen;
  return FromBasis(r, Cross(f, r), f);
}

Vec3 Quat::EulerAngles() const {
  // Near the poles the entries below are small differences of large products, so they are
  // formed in double and in the homogeneous form (no "1 - ..."): that form scales with |q|^2,
  // which atan2 cancels, so a quaternion that has drifted off unit length costs no accuracy.
  const double x = this->x, y = this->y, z = this->z, w = this->w;
  const double xx = x * x, yy = y * y, zz = z * z, ww = w * w;
  // Entries of the rotation matrix Ry * Rx * Rz that isolate each angle.
  const double m00 = ww + xx - yy - zz, m01 = 2.0 * (x * y - w * z);
  const double m02 = 2.0 * (x * z + w * y), m12 = 2.0 * (y * z - w * x);
  const double m10 = 2.0 * (x * y + w * z), m11 = ww - xx + yy - zz;
  const double m22 = ww - xx - yy + zz;

  const double cosPitch = std::sqrt(m10 * m10 + m11 * m11);
  // Straight up or down, yaw and roll turn about the same axis and only their sum is known;
  // below this the separate angles are rounding noise, so put it all in yaw.
  if (cosPitch < kGimbalCos * (xx + yy + zz + ww)) {
    if (m12 < 0.0) return {90.0f, WrapDegrees(Atan2(m01, m00)), 0.0f};
    return {270.0f, WrapDegrees(Atan2(-m01, m00)), 0.0f};
  }
  return {WrapDegrees(Atan2(-m12, cosPitch)), WrapDegrees(Atan2(m02, m22)),
          WrapDegrees(Atan2(m10, m11))};
}

Quat Quat::Inverse() const {
  float n = Dot(*this, *this);
  if (n == 0.0f) return Identity();
  return {-x / n, -y / n, -z / n, w / n};
}

Quat Quat::Normalized() const {
  float n = std::sqrt(Dot(*this, *this));
  if (n < 1e-5f) return Identity();
  return {x / n, y / n, z / n, w / n};
}

Vec3 operator*(Quat q, Vec3 v) {
  // v + w t + u x t with t = 2 (u x v): the expanded q v q^-1 without building a matrix.
  Vec3 u{q.x, q.y, q.z};
  Vec3 t = 2.0f * Cross(u, v);
  return v + q.w * t + Cross(u, t);
}

float Angle(Quat a, Quat b) {
  // atan2 of the relative rotation keeps small angles accurate where acos of a dot would not.
  Quat d = Quat{-a.x, -a.y, -a.z, a.w} * b;
  float s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  return 2.0f * Atan2(s, std::fabs(d.w)) * kRad2Deg;
}

Quat SlerpUnclamped(Quat a, Quat b, float t) {
  float cosTheta = Dot(a, b);
  // q and -q are the same rotation; pick the one that turns the short way round.
  if (cosTheta < 0.0f) {
    b = {-b.x, -b.y, -b.z, -b.w};
    cosTheta = -cosTheta;
  }
  float wa, wb;
  if (cosTheta > 0.9995f) {
    // sin(theta) is too small to divide by; a straight blend is indistinguishable here.
    wa = 1.0f - t;
    wb = t;
  } else {
    float theta = Acos(cosTheta);
    float sinTheta = Sin(theta);
    wa = Sin((1.0f - t) * theta) / sinTheta;
    wb = Sin(t * theta) / sinTheta;
  }
  return Quat{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w}
      .Normalized();
}

Quat Slerp(Quat a, Quat b, float t) {
  if (t <= 0.0f) return a;
  if (t >= 1.0f) return b;
  return SlerpUnclamped(a, b, t);
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle == 0.0f || angle <= maxDegrees) return to;
  return SlerpUnclamped(from, to, maxDegrees / angle);
}

}  // namespace platform
