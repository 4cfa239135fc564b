#include "game/ui/level_progress.h"

#include <string>

#include "game/flow/level_counter.h"
#include "game/runner/player_move.h"
#include "platform/math/mathf.h"
#include "platform/path/path.h"
#include "platform/path/path_follower.h"
#include "platform/scene/type_builder.h"

namespace game {

void LevelProgress::Describe(host::TypeBuilder<LevelProgress>& t) {
  t.Field("fill", &LevelProgress::fill).Required().Help("Its fillAmount shows the progress.");
  t.Field("label", &LevelProgress::label).Required().Help("Shows \"Level N\".");
  t.State("progress", &LevelProgress::progress);
  t.State("shownLevel", &LevelProgress::shownLevel);
}

void LevelProgress::OnFirstActive() {
  // The counter changes only on the way to another scene, so the text is made once here.
  shownLevel = ReadLevelCounter(*this);
  if (host::TextLabel* l = label.Get()) l->text = "Level " + std::to_string(shownLevel);
  Measure();
}

void LevelProgress::OnFrame() {
  Measure();
}

void LevelProgress::Measure() {
  const PlayerMove* player = PlayerMove::player.Get();
  if (player && &player->GetScene() == &GetScene()) {
    const host::PathFollower* follower = player->splineFollower.Get();
    const host::Path* path = follower ? follower->GetPath() : nullptr;
    const float length = path ? path->Length() : 0;
    if (player->isFinish && !player->isDead)
      progress = 1;
    else if (length > 0)
      progress = host::Clamp(follower->Distance() / length, 0.0f, 1.0f);
  }
  if (host::Image* f = fill.Get()) f->SetFillAmount(progress);
}

}  // namespace game
