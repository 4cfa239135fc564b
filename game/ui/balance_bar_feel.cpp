/*
 * Watches the player's balance and look and turns changes into motion on the bar. Crossing 50
 * restarts the slider from 0, and a new look starts a flash that fades over flashSeconds.
 * OnFirstActive records the opening side and look, so OnFrame reacts to changes and not to
 * starting values.
 */
#include "game/ui/balance_bar_feel.h"

#include "game/runner/player_move.h"
#include "game/runner/player_transformation.h"
#include "platform/scene/type_builder.h"

namespace game {

void BalanceBarFeel::Describe(platform::TypeBuilder<BalanceBarFeel>& t) {
  t.Field("slider", &BalanceBarFeel::slider).Required().Help("The bar's slider.");
  t.Field("flash", &BalanceBarFeel::flash)
      .Required()
      .Help("Laid over the bar; its colour's alpha flashes on a change of look.");
  t.Field("flashSeconds", &BalanceBarFeel::flashSeconds)
      .Range(0.01f, 5)
      .Help("How long a flash takes to fade.");
  t.Field("flashAlpha", &BalanceBarFeel::flashAlpha).Range(0, 1).Help("A flash's first opacity.");
  t.State("green", &BalanceBarFeel::green);
  t.State("look", &BalanceBarFeel::look);
  t.State("flashLeft", &BalanceBarFeel::flashLeft);
}

void BalanceBarFeel::OnFirstActive() {
  if (const PlayerMove* p = PlayerMove::player.Get()) {
    // A balance of exactly 50 counts as green; OnFrame must use the same test, or its first frame
    // could report a false crossing.
    green = p->balance >= 50;
    if (const PlayerTransformation* t = p->transformation.Get()) look = t->state;
  }
  if (platform::Image* f = flash.Get()) f->color.a = 0;
}

void BalanceBarFeel::OnFrame() {
  if (const PlayerMove* p = PlayerMove::player.Get()) {
    const bool nowGreen = p->balance >= 50;
    if (nowGreen != green) {
      green = nowGreen;
      if (platform::Slider* s = slider.Get()) s->ShowFrom(0);
    }
    if (const PlayerTransformation* t = p->transformation.Get(); t && t->state != look) {
      look = t->state;
      flashLeft = flashSeconds;
    }
  }
  if (flashLeft <= 0) return;
  // Stops at exactly 0, so the line below still writes a clear alpha before later frames return
  // early.
  flashLeft = flashLeft > FrameTime() ? flashLeft - FrameTime() : 0;
  // With the defaults, 0.175 seconds left gives 0.7 * 0.175 / 0.35 = 0.35.
  if (platform::Image* f = flash.Get()) f->color.a = flashAlpha * flashLeft / flashSeconds;
}

}  // namespace game
