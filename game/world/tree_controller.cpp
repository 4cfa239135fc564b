/*
 * Carries one mood value through a tree: it scales the leaf clusters, may set off the effect at
 * the first of them, then blends the material's colours by the same value.
 */
#include "game/world/tree_controller.h"

#include "game/world/toon_colors.h"
#include "game/world/tree_effect.h"
#include "platform/core/node.h"
#include "platform/random/random.h"
#include "platform/scene/type_builder.h"

namespace game {

void TreeController::Describe(platform::TypeBuilder<TreeController>& t) {
  t.Field("myRenderer", &TreeController::myRenderer).Required();
  t.Field("leafs", &TreeController::leafs).Help("The leaf clusters; the first marks the effect.");
  DescribePropColors(t);
}

void TreeController::Check(float balance, bool isEffect) {
  const float b = balance;
  for (size_t i = 0; i < leafs.size(); ++i) {
    platform::SceneObject* leaf = leafs[i].Get();
    if (!leaf) continue;
    leaf->GetNode().SetLocalScale({b, b, b});
    // Only index 0 can start the effect; if that reference is empty the loop has already moved on,
    // and no later cluster stands in for it.
    if (i != 0 || !isEffect) continue;
    // The first cluster withers where it hangs.
    if (const platform::Renderer* r = myRenderer.Get())
      ShowTreeEffect(*this, *r, b, leaf->GetNode(), 0, true);
  }
  ChangeMat(b);
}

void TreeController::ChangeMat(float balance) {
  platform::Renderer* r = myRenderer.Get();
  if (!r) return;
  SetToonColors(*r, 0, balance, {bColor, gColor}, {bHighlightColor, gHighlightColor},
                {bShadowColor, gShadowColor});
}

}  // namespace game
