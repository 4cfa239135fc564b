/*
 * Shows the level's number at the start and fades the welcome texts and images once the player has
 * started running. OnFirstActive records the alphas that Show later scales, and OnFrame lowers the
 * shared opacity until it reaches 0.
 */
#include "game/ui/start_screen.h"

#include <string>

#include "game/flow/level_counter.h"
#include "game/runner/player_move.h"
#include "platform/math/mathf.h"
#include "platform/scene/type_builder.h"

namespace game {

void StartScreen::Describe(platform::TypeBuilder<StartScreen>& t) {
  t.Field("labels", &StartScreen::labels).Help("Texts that fade once the run starts.");
  t.Field("images", &StartScreen::images).Help("Backings that fade with them.");
  t.Field("levelLabel", &StartScreen::levelLabel).Help("Shows \"Level N\".");
  t.Field("fadeSeconds", &StartScreen::fadeSeconds).Range(0, 5);
  t.State("opacity", &StartScreen::opacity);
}

void StartScreen::OnFirstActive() {
  if (platform::TextLabel* l = levelLabel.Get())
    l->text = "Level " + std::to_string(ReadLevelCounter(*this));
  labelAlpha.clear();
  imageAlpha.clear();
  for (const auto& l : labels)
    labelAlpha.push_back(l.Get() ? l.Get()->color.a : 0);
  for (const auto& i : images)
    imageAlpha.push_back(i.Get() ? i.Get()->color.a : 0);
}

void StartScreen::Show(float k) {
  // Scales the recorded alpha, not the current one, so repeated calls do not compound: 0.5 at k
  // 0.5 gives 0.25.
  for (size_t i = 0; i < labels.size() && i < labelAlpha.size(); ++i)
    if (platform::TextLabel* l = labels[i].Get()) l->color.a = labelAlpha[i] * k;
  for (size_t i = 0; i < images.size() && i < imageAlpha.size(); ++i)
    if (platform::Image* m = images[i].Get()) m->color.a = imageAlpha[i] * k;
}

void StartScreen::OnFrame() {
  const PlayerMove* player = PlayerMove::player.Get();
  if (opacity <= 0 || !player || !player->IsStarted()) return;
  // With 0.3 seconds, a frame of 0.03 takes off 0.1. A fadeSeconds of 0 skips the division and
  // hides everything at once.
  opacity = fadeSeconds > 0 ? platform::Clamp(opacity - FrameTime() / fadeSeconds, 0.0f, 1.0f) : 0;
  Show(opacity);
}

}  // namespace game
