/*
 * Applies a mood value from 0 (polluted) to 1 (healthy) to a tree's blend shape and colours. Check
 * takes the mood itself and may also show the tree effect, while BlendAnim takes the shape's
 * weight and works back to the mood. Both end in SetColors, so shape and colours stay in step.
 */
#include "game/world/blend_tree_controller.h"

#include "game/world/toon_colors.h"
#include "game/world/tree_effect.h"
#include "platform/core/node.h"
#include "platform/random/random.h"
#include "platform/scene/type_builder.h"

namespace game {

void BlendTreeController::Describe(platform::TypeBuilder<BlendTreeController>& t) {
  t.Field("myRenderer", &BlendTreeController::myRenderer).Required();
  DescribePropColors(t);
  t.Field("leafs", &BlendTreeController::leafs).Help("Points in the foliage.");
  t.Field("leafColor", &BlendTreeController::leafColor).Group("Healthy");
  t.Field("leafHighColor", &BlendTreeController::leafHighColor).Group("Healthy");
  t.Field("leafShadowColor", &BlendTreeController::leafShadowColor).Group("Healthy");
  t.Field("leafBadColor", &BlendTreeController::leafBadColor).Group("Polluted");
  t.Field("leafBadHighColor", &BlendTreeController::leafBadHighColor).Group("Polluted");
  t.Field("leafBadShadowColor", &BlendTreeController::leafBadShadowColor).Group("Polluted");
  t.Operation("BlendAnimFull", &BlendTreeController::BlendAnimFull);
  t.Operation("BlendAnimNone", &BlendTreeController::BlendAnimNone);
}

void BlendTreeController::Check(float balance, bool isFirst, bool isEffect) {
  platform::SkinnedMeshRenderer* r = myRenderer.Get();
  if (!r) return;
  const float b = balance;
  // The crown withers 2 above the root; a tree without foliage points has nothing to heal.
  if (isEffect && !isFirst) ShowTreeEffect(*this, *r, b, GetNode(), 2.0f, !leafs.empty());
  // The weight runs against the mood: 0.25 gives 75, and 1 gives 0, the healthy form.
  r->SetBlendShapeWeight(0, 100 - b * 100);
  SetColors(*r, b);
}

void BlendTreeController::BlendAnim(float _lerp) {
  platform::SkinnedMeshRenderer* r = myRenderer.Get();
  if (!r) return;
  r->SetBlendShapeWeight(0, _lerp);
  // The inverse of the sum in Check: weight 75 gives mood 0.25.
  SetColors(*r, (100 - _lerp) / 100);
}

void BlendTreeController::SetColors(platform::SkinnedMeshRenderer& r, float f) {
  // Pairs name the polluted colour first and the healthy one second; swapped, the tree would turn
  // green as the world worsens.
  SetToonColors(r, 0, f, {bColor, gColor}, {bHighlightColor, gHighlightColor},
                {bShadowColor, gShadowColor});
  // A tree with a single material has no foliage slot to colour.
  if (r.MaterialCount() < 2) return;
  SetToonColors(r, 1, f, {leafBadColor, leafColor}, {leafBadHighColor, leafHighColor},
                {leafBadShadowColor, leafShadowColor});
}

}  // namespace game
