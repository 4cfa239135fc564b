/*
 * Shows how far the run has come as a bar's fill, and the level's number as text. The text is
 * written once at first activation, while Measure runs then and again each frame, reading the
 * player's path follower and keeping the result in progress.
 */
#include "game/ui/level_progress.h"

#include <string>

#include "game/flow/level_counter.h"
#include "game/runner/player_move.h"
#include "platform/math/mathf.h"
#include "platform/path/path.h"
#include "platform/path/path_follower.h"
#include "platform/scene/type_builder.h"

namespace game {

void LevelProgress::Describe(platform::TypeBuilder<LevelProgress>& t) {
  t.Field("fill", &LevelProgress::fill).Required().Help("Its fillAmount shows the progress.");
  t.Field("label", &LevelProgress::label).Required().Help("Shows \"Level N\".");
  t.State("progress", &LevelProgress::progress);
  t.State("shownLevel", &LevelProgress::shownLevel);
}

void LevelProgress::OnFirstActive() {
  // The counter changes only on the way to another scene, so the text is made once here.
  shownLevel = ReadLevelCounter(*this);
  if (platform::TextLabel* l = label.Get()) l->text = "Level " + std::to_string(shownLevel);
  Measure();
}

void LevelProgress::OnFrame() {
  Measure();
}

void LevelProgress::Measure() {
  const PlayerMove* player = PlayerMove::player.Get();
  // With no player, or one from another scene, progress keeps its last value and is still drawn.
  if (player && &player->GetScene() == &GetScene()) {
    const platform::PathFollower* follower = player->splineFollower.Get();
    const platform::Path* path = follower ? follower->GetPath() : nullptr;
    // A length above 0 also proves that follower is not null, which the division below relies on.
    const float length = path ? path->Length() : 0;
    // Finishing at distance 95 of 100 shows a full bar, not 0.95; a dead character is still
    // measured by distance.
    if (player->isFinish && !player->isDead)
      progress = 1;
    else if (length > 0)
      progress = platform::Clamp(follower->Distance() / length, 0.0f, 1.0f);
  }
  if (platform::Image* f = fill.Get()) f->SetFillAmount(progress);
}

}  // namespace game
