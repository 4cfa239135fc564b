#pragma once

// Rotations. Angles are in degrees. Positive angles turn the way a left-handed, y-up world
// expects: yaw +90 takes Forward to Right, pitch +90 takes Forward to Down, roll +90 takes
// Right to Up.

#include "platform/math/vec3.h"

namespace platform {

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  static constexpr Quat Identity() { return {0, 0, 0, 1}; }
  static Quat AngleAxis(float degrees, Vec3 axis);
  // Roll about z first, then pitch about x, then yaw about y.
  static Quat Euler(float x, float y, float z);
  static Quat Euler(Vec3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
  // Faces +z along forward with +y as close to up as it can get. A zero forward gives
  // Identity; a forward parallel to up still faces forward, turning the shortest way from +z.
  static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());

  // The inverse of Euler, each angle in [0, 360). Straight up or down, roll is folded into yaw.
  Vec3 EulerAngles() const;
  Quat Inverse() const;
  // A degenerate quaternion gives Identity so callers always get a usable rotation.
  Quat Normalized() const;
};

// (a * b) * v == a * (b * v): b is applied first.
constexpr Quat operator*(Quat a, Quat b) {
  return {
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
Vec3 operator*(Quat q, Vec3 v);
// Exact component compare; q and -q are the same rotation but compare unequal.
constexpr bool operator==(Quat a, Quat b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
constexpr bool operator!=(Quat a, Quat b) {
  return !(a == b);
}

constexpr float Dot(Quat a, Quat b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// The angle in degrees between two rotations, 0..180.
float Angle(Quat a, Quat b);
// Shortest path; t is clamped to 0..1.
Quat Slerp(Quat a, Quat b, float t);
Quat SlerpUnclamped(Quat a, Quat b, float t);
// Turns by at most maxDegrees and lands exactly on to.
Quat RotateTowards(Quat from, Quat to, float maxDegrees);

}  // namespace platform
