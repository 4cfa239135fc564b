#pragma once
// Conversions between the host's math types and the world library's (same axes, same
// quaternion convention). Internal to the physics kind.
#include <btBulletDynamicsCommon.h>

#include "platform/math/quat.h"
#include "platform/math/vec3.h"

namespace platform {

inline btVector3 ToBt(Vec3 v) {
  return {v.x, v.y, v.z};
}
inline btQuaternion ToBt(Quat q) {
  return {q.x, q.y, q.z, q.w};
}
inline Vec3 FromBt(const btVector3& v) {
  return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
inline Quat FromBt(const btQuaternion& q) {
  return Quat{static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()),
              static_cast<float>(q.w())}
      .Normalized();
}

}  // namespace platform
