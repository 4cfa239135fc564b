/*
 * Blends the three colours of a prop's first material slot between polluted and healthy by the
 * mood value given to ChangeMat, and describes the prop's scene data.
 */
#include "game/world/change_mat_color.h"

#include "game/world/toon_colors.h"
#include "platform/scene/type_builder.h"

namespace game {

void Test::DescribeRecord(platform::RecordBuilder<Test>& r) {
  r.Field("id", &Test::id);
  r.Field("firstId", &Test::firstId);
}

void ChangeMatColor::Describe(platform::TypeBuilder<ChangeMatColor>& t) {
  t.Field("myRenderer", &ChangeMatColor::myRenderer).Required();
  DescribePropColors(t);
  t.Field("humans", &ChangeMatColor::humans);
}

void ChangeMatColor::ChangeMat(float _lerp) {
  platform::Renderer* r = myRenderer.Get();
  if (!r) return;
  // The polluted colour comes first in each pair, so 0 shows it.
  SetToonColors(*r, 0, _lerp, {bColor, gColor}, {bHighlightColor, gHighlightColor},
                {bShadowColor, gShadowColor});
}

}  // namespace game
