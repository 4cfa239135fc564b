/*
 * Forwards to the interface and animation registration functions, in that order.
 */
#include "platform/host/register.h"

#include "platform/animation/animator.h"
#include "platform/ui/widgets.h"

namespace host {

void RegisterHostBehaviours() {
  RegisterUiBehaviours();
  RegisterAnimationBehaviours();
}

}  // namespace host
