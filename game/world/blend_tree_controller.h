#pragma once
// A tree drawn as one deformable mesh: the mood value drives the weight of its blend shape 0
// (its polluted form) and the colours of its body (slot 0) and foliage (slot 1, optional); once
// per world change a tree on screen shows a pooled effect, as the leaf-cluster trees do.
#include <string_view>
#include <vector>

#include "game/world/toon_colors.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/color.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/scene/describe.h"

namespace game {

class BlendTreeController : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "BlendTreeController";
  static void Describe(platform::TypeBuilder<BlendTreeController>& t);

  void Check(float balance, bool isFirst, bool isEffect);
  // Weight `_lerp` (0..100) on blend shape 0 and the colours that go with it.
  void BlendAnim(float _lerp);
  // For animation events and scripted calls, which take no argument.
  void BlendAnimFull() { BlendAnim(100); }
  void BlendAnimNone() { BlendAnim(0); }

  platform::Ref<platform::SkinnedMeshRenderer> myRenderer;
  platform::ColorRGBA gColor, gHighlightColor, gShadowColor;
  platform::ColorRGBA bColor, bHighlightColor, bShadowColor;
  std::vector<platform::ObjectRef> leafs;
  platform::ColorRGBA leafColor, leafHighColor, leafShadowColor;
  platform::ColorRGBA leafBadColor, leafBadHighColor, leafBadShadowColor;

 private:
  void SetColors(platform::SkinnedMeshRenderer& r, float f);
};

}  // namespace game
