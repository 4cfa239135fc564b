#include "platform/physics/physics.h"

#include <algorithm>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/physics/bullet_world.h"

namespace platform {

struct Physics::Ray : btCollisionWorld::ClosestRayResultCallback {
  Ray(const btVector3& from, const btVector3& to, bool triggers, const Physics& world)
      : ClosestRayResultCallback(from, to), hitTriggers(triggers), physics(world) {
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return hitTriggers || o->hasContactResponse();
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    // A compound shape tells which child it hit.
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = physics.ColliderOf(r.m_collisionObject, child);
    // A hit right at the start is a ray starting inside the shape, which it does not see (the
    // library reports that for some shapes and not for others).
    if (!c || (!hitTriggers && c->trigger_) || !(r.m_hitFraction > 0)) return m_closestHitFraction;
    collider = c;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
  }
  bool hitTriggers;
  const Physics& physics;
  Collider* collider = nullptr;
};

bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                      bool hitTriggers) const {
  // What moved since the last step is taken in first: a ray sees the scene as it is now. The
  // world changes, not anything the caller can tell apart.
  const_cast<Physics*>(this)->SyncMoved();
  const float length = direction.Length();
  if (!(length > 1e-8f) || !(maxDistance > 0)) return false;
  const float reach = std::min(maxDistance, kMaxRayDistance);
  const Vec3 unit = direction / length;
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + unit * reach);
  Ray cb(from, to, hitTriggers, *this);
  bt_->world.rayTest(from, to, cb);
  if (!cb.hasHit() || !cb.collider) return false;
  hit.collider = cb.collider;
  hit.point = FromBt(cb.m_hitPointWorld);
  hit.normal = FromBt(cb.m_hitNormalWorld).Normalized();
  hit.distance = static_cast<float>(cb.m_closestHitFraction) * reach;
  return true;
}

}  // namespace platform
