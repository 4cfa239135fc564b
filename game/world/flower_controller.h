#pragma once
// A flower drawn as one deformable mesh: the mood value sets the weight of its blend shape 0 (the
// wilted form) and the colours of its third material slot (the petals).
#include <string>
#include <string_view>

#include "game/world/toon_colors.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/color.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/scene/describe.h"

namespace game {

class FlowerController : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "FlowerController";
  static void Describe(platform::TypeBuilder<FlowerController>& t);
  // The petals are slot 2: a flower's renderer needs three material slots.
  static bool Validate(const FlowerController& f, std::string& field, std::string& reason);

  void Check(float balance);
  void BlendAnim(float _lerp);
  void BlendAnimFull() { BlendAnim(100); }
  void BlendAnimNone() { BlendAnim(0); }

  platform::Ref<platform::SkinnedMeshRenderer> myRenderer;
  platform::ColorRGBA gColor, gHighlightColor, gShadowColor;
  platform::ColorRGBA bColor, bHighlightColor, bShadowColor;

 private:
  void SetColors(float f);
};

}  // namespace game
