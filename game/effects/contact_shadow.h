#pragma once
// Keeps a blob shadow (its own object, a child of what casts it) on the ground under its parent,
// however high the parent or its body goes: `ground` is an object whose frame has the road at
// its height (the path follower that carries the character), and the shadow lies `lift` above
// it, straight under the parent. As the highest active one of `bodies` rises above where it
// stood when the shadow was first active, the blob shrinks, to nothing at `fadeHeight`: a jump
// leaves a smaller mark, the run's bob a breathing one. Drawing and colliding are not its
// business: the object's renderer draws the blob, and it has no collider.
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/vec3.h"
#include "platform/scene/describe.h"

namespace game {

class ContactShadow : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "ContactShadow";
  static void Describe(platform::TypeBuilder<ContactShadow>& t);

  void OnFirstActive() override;
  void OnFrame() override;

  platform::ObjectRef ground;
  std::vector<platform::ObjectRef> bodies;
  float lift = 0.03f;
  float fadeHeight = 1;

  // How far the highest active body stands above its rest, last frame.
  float rise = 0;

 private:
  std::vector<float> rest_;  // each body's height in the ground's frame when first active
  platform::Vec3 scale_ = platform::Vec3::One();
};

}  // namespace game
