/*
 * Writes the texts of whichever end panel comes up first. OnFrame polls both panels, calls FillWin
 * or FillLose for the active one and sets filled, so the texts reflect that moment and are not
 * rebuilt. A win is described from the player's balance and look and the stored level counter, a
 * loss from the distances between the player and the scene's obstacles.
 */
#include "game/ui/outcome_report.h"

#include <string>
#include <vector>

#include "game/flow/level_counter.h"
#include "game/hazards/block_obstacle.h"
#include "game/hazards/breakable_obstacle.h"
#include "game/runner/player_move.h"
#include "game/runner/player_transformation.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/math/vec3.h"
#include "platform/scene/type_builder.h"

namespace game {

void OutcomeReport::Describe(platform::TypeBuilder<OutcomeReport>& t) {
  t.Field("winPanel", &OutcomeReport::winPanel).Required();
  t.Field("losePanel", &OutcomeReport::losePanel).Required();
  t.Field("stars", &OutcomeReport::stars).Help("Shows the win's stars.");
  t.Field("winDetail", &OutcomeReport::winDetail).Help("The finale and the level.");
  t.Field("loseDetail", &OutcomeReport::loseDetail).Help("What ended the run.");
  t.State("filled", &OutcomeReport::filled);
  t.State("shownStars", &OutcomeReport::shownStars);
}

// The lower bounds are inclusive: 59 gives one star, 60 two and 80 three. These are also the
// balances at which PlayerTransformation::StateFor enters GREEN1 and GREEN2.
int OutcomeReport::StarsFor(int balance) {
  return balance >= 80 ? 3 : balance >= 60 ? 2 : 1;
}

void OutcomeReport::OnFrame() {
  if (filled) return;
  // The win panel is tested first, so it decides if both are active in the same frame.
  if (const platform::SceneObject* w = winPanel.Get(); w && w->ActiveSelf()) {
    FillWin();
    filled = true;
  } else if (const platform::SceneObject* l = losePanel.Get(); l && l->ActiveSelf()) {
    FillLose();
    filled = true;
  }
}

void OutcomeReport::FillWin() {
  const PlayerMove* p = PlayerMove::player.Get();
  // Without a player the balance counts as 0, which still earns one star, and the finale below
  // falls back to "Finish line".
  const int balance = p ? p->balance : 0;
  shownStars = StarsFor(balance);
  if (platform::TextLabel* s = stars.Get()) {
    s->text.clear();
    // Writes three glyphs whatever the score: a balance of 65 gives two filled stars and one
    // hollow.
    for (int i = 0; i < 3; ++i)
      s->text += i < shownStars ? "\u2605" : "\u2606";
  }
  const PlayerTransformation* look = p ? p->transformation.Get() : nullptr;
  const PlayerState state = look ? look->state : PlayerState::NORMAL;
  const char* finale = state == PlayerState::GREEN1 || state == PlayerState::GREEN2 ? "Green finale"
                       : state == PlayerState::RED1 || state == PlayerState::RED2   ? "Red finale"
                                                                                    : "Finish line";
  if (platform::TextLabel* d = winDetail.Get())
    d->text = std::string(finale) + " \u00b7 Level " + std::to_string(ReadLevelCounter(*this));
}

void OutcomeReport::FillLose() {
  // The obstacle nearest the character is the one it met.
  const PlayerMove* p = PlayerMove::player.Get();
  // Stands if there is no player or the scene holds no obstacles of either kind.
  const char* what = "The run ended";
  if (p) {
    const platform::Vec3 at = p->GetNode().Position();
    // Far larger than a distance within a level, so the first obstacle measured replaces it.
    float best = 1e30f;
    std::vector<BlockObstacle*> blocks;
    std::vector<BreakableObstacle*> breakables;
    GetScene().FindAll(blocks);
    GetScene().FindAll(breakables);
    for (const BlockObstacle* b : blocks)
      if (const float d = platform::Distance(b->GetNode().Position(), at); d < best) {
        best = d;
        what = "A barrier stopped you";
      }
    // Shares best with the loop above, so a plank takes over the text only when strictly nearer: a
    // barrier at 2.0 loses to a plank at 1.5, but an equal distance keeps the barrier.
    for (const BreakableObstacle* b : breakables)
      if (const float d = platform::Distance(b->GetNode().Position(), at); d < best) {
        best = d;
        what = "You tripped over a plank";
      }
  }
  if (platform::TextLabel* d = loseDetail.Get()) d->text = what;
}

}  // namespace game
