/*
 * Adds the three collider shapes, the rigid body and the trigger call to the type registry that
 * the caller passes in.
 */
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/trigger_call.h"
#include "platform/scene/type_registry.h"

namespace platform {

void RegisterPhysicsBehaviours(TypeRegistry& r) {
  r.Register<BoxCollider>();
  r.Register<SphereCollider>();
  r.Register<CapsuleCollider>();
  r.Register<RigidBody>();
  r.Register<TriggerCall>();
}

}  // namespace platform
