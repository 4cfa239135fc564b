#include "game/world/change_mat_color.h"

#include "game/world/toon_colors.h"

namespace game {

void ChangeMatColor::ChangeMat(float _lerp) {
  host::Renderer* r = myRenderer.Get();
  host::Material* m = r ? r->OwnMaterial(0) : nullptr;
  if (!m) return;
  SetToonColors(*m, _lerp, {bColor, gColor}, {bHighlightColor, gHighlightColor},
                {bShadowColor, gShadowColor});
}

}  // namespace game
