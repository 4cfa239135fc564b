/*
 * Hands one caller-owned registry by reference to six registration functions in turn, from
 * interface to particles, so another group's behaviours join by adding one call to this list.
 */
#include "platform/frame/register.h"

#include "platform/animation/animator.h"
#include "platform/particles/particle_emitter.h"
#include "platform/path/path_behaviours.h"
#include "platform/physics/physics.h"
#include "platform/render/register.h"
#include "platform/ui/widgets.h"

namespace platform {

void RegisterHostBehaviours(TypeRegistry& types) {
  RegisterUiBehaviours(types);
  RegisterAnimationBehaviours(types);
  RegisterPathBehaviours(types);
  RegisterPhysicsBehaviours(types);
  RegisterRenderBehaviours(types);
  RegisterParticleBehaviours(types);
}

}  // namespace platform
