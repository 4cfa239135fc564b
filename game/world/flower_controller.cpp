/*
 * Sets a flower's blend shape and petal colours from one mood value, 0 for wilted and 1 for
 * healthy. Check takes the mood and BlendAnim the shape's weight; both pass a mood to SetColors.
 * Validate reports a renderer with too few material slots for the petals.
 */
#include "game/world/flower_controller.h"

#include "game/world/toon_colors.h"
#include "platform/scene/type_builder.h"

namespace game {

void FlowerController::Describe(platform::TypeBuilder<FlowerController>& t) {
  t.Field("myRenderer", &FlowerController::myRenderer).Required();
  DescribePropColors(t);
  t.Operation("BlendAnimFull", &FlowerController::BlendAnimFull);
  t.Operation("BlendAnimNone", &FlowerController::BlendAnimNone);
}

bool FlowerController::Validate(const FlowerController& f, std::string& field,
                                std::string& reason) {
  const platform::SkinnedMeshRenderer* r = f.myRenderer.Get();
  // A missing renderer passes here, as there are no slots to count.
  if (r && r->MaterialCount() < 3) {
    field = "myRenderer";
    reason = "the flower's renderer has " + std::to_string(r->MaterialCount()) +
             " material slots; its petals are slot 2, so it needs at least 3";
    return false;
  }
  return true;
}

void FlowerController::Check(float balance) {
  // Mood 0.3 gives weight 70; BlendAnim turns 70 back into 0.3 for the colours.
  if (platform::SkinnedMeshRenderer* r = myRenderer.Get())
    r->SetBlendShapeWeight(0, 100 - balance * 100);
  SetColors(balance);
}

void FlowerController::BlendAnim(float _lerp) {
  if (platform::SkinnedMeshRenderer* r = myRenderer.Get()) r->SetBlendShapeWeight(0, _lerp);
  SetColors((100 - _lerp) / 100);
}

void FlowerController::SetColors(float f) {
  platform::SkinnedMeshRenderer* r = myRenderer.Get();
  if (!r) return;
  SetToonColors(*r, 2, f, {bColor, gColor}, {bHighlightColor, gHighlightColor},
                {bShadowColor, gShadowColor});
}

}  // namespace game
