/*
 * Compares the animator's state with the wanted one each frame; the first match enables the rig
 * and then disables the waker, which ends the polling.
 */
#include "game/effects/rig_waker.h"

#include "platform/animation/animator.h"
#include "platform/animation/pose_rig.h"
#include "platform/scene/type_builder.h"

namespace game {

void RigWaker::Describe(platform::TypeBuilder<RigWaker>& t) {
  t.Field("animator", &RigWaker::animator)
      .Required()
      .Help("The animator whose state it waits for.");
  t.Field("rig", &RigWaker::rig).Required().Help("The rig it switches on, switched off till then.");
  t.Field("state", &RigWaker::state).Help("The animator's state that wakes the rig.");
}

void RigWaker::OnFrame() {
  const platform::Animator* a = animator.Get();
  // A lost animator or another state just leaves the waker polling.
  if (!a || a->CurrentState() != state) return;
  if (platform::PoseRig* r = rig.Get()) r->SetEnabled(true);
  SetEnabled(false);
}

}  // namespace game
