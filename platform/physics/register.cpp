#include "platform/physics/physics.h"

#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/trigger_call.h"

namespace host {

void RegisterPhysicsBehaviours() {
  TypeRegistry& r = TypeRegistry::Global();
  r.Register<BoxCollider>();
  r.Register<SphereCollider>();
  r.Register<CapsuleCollider>();
  r.Register<RigidBody>();
  r.Register<TriggerCall>();
}

}  // namespace host
