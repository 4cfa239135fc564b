/*
 * Fades the hint once PlayerMove reports a started run, scaling the alpha the label had when first
 * active.
 */
#include "game/ui/hint_fade.h"

#include "game/runner/player_move.h"
#include "platform/math/mathf.h"
#include "platform/scene/type_builder.h"

namespace game {

void HintFade::Describe(platform::TypeBuilder<HintFade>& t) {
  t.Field("label", &HintFade::label).Required().Help("The hint; its colour's alpha fades.");
  t.Field("fadeSeconds", &HintFade::fadeSeconds)
      .Range(0, 5)
      .Help("How long the hint takes to fade once the run starts.");
  t.State("opacity", &HintFade::opacity);
}

void HintFade::OnFirstActive() {
  if (platform::TextLabel* l = label.Get()) startAlpha = l->color.a;
}

void HintFade::OnFrame() {
  const PlayerMove* player = PlayerMove::player.Get();
  // Opacity only falls, so after reaching 0 the label is not written again.
  if (opacity <= 0 || !player || !player->IsStarted()) return;
  // At 0.4 seconds, a 0.1 second frame takes off 0.25; a fadeSeconds of 0 hides the hint at once
  // without dividing.
  opacity = fadeSeconds > 0 ? platform::Clamp(opacity - FrameTime() / fadeSeconds, 0.0f, 1.0f) : 0;
  if (platform::TextLabel* l = label.Get()) l->color.a = startAlpha * opacity;
}

}  // namespace game
