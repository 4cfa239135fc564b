#pragma once
// Wakes a pose rig that waits switched off: while the rig is off its body stands in its rest pose
// and costs nothing a frame; once `animator` is in `state`, the rig is switched on (taking that
// state's pose at once) and the waker switches itself off. The finale's fans stand still beside
// the road all level long and only cheer when their finale comes.
#include <string>
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/describe.h"

namespace platform {
class Animator;
class PoseRig;
}  // namespace platform

namespace game {

class RigWaker : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "RigWaker";
  static void Describe(platform::TypeBuilder<RigWaker>& t);

  void OnFrame() override;

  platform::Ref<platform::Animator> animator;
  platform::Ref<platform::PoseRig> rig;
  std::string state = "Win";
};

}  // namespace game
