#include "game/hazards/obstacle.h"

#include "game/flow/game_manager.h"
#include "game/runner/player_move.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/log/log.h"
#include "platform/path/path_follower.h"
#include "platform/scene/type_builder.h"

namespace game {

void Obstacle::Describe(platform::TypeBuilder<Obstacle>& t) {
  t.State("obstacle", &Obstacle::obstacle);
}

// The first behaviour of the object that implements the reaction, in the object's order.
static platform::Behaviour* FindReaction(const platform::SceneObject& object) {
  for (const auto& b : object.Behaviours())
    if (dynamic_cast<ObstacleIF*>(b.get())) return b.get();
  return nullptr;
}

bool Obstacle::Validate(const Obstacle& o, std::string& field, std::string& reason) {
  if (FindReaction(o.GetObject())) return true;
  field.clear();
  reason = "the obstacle '" + o.GetObject().Path() +
           "' has no reaction: add a BlockObstacle, a BreakableObstacle or another ObstacleIF "
           "behaviour to the same object";
  return false;
}

void Obstacle::OnFirstActive() {
  obstacle = FindReaction(GetObject());
}

ObstacleIF* Obstacle::Reaction() const {
  return dynamic_cast<ObstacleIF*>(obstacle.Get());
}

void Obstacle::OnTriggerEnter(platform::Collider& other) {
  if (!other.GetObject().CompareTag("Player")) return;
  PlayerMove* p = PlayerMove::player.Get();
  if (!p || p->isDead) return;
  // Set before the reaction, so a second obstacle entered in the same step is refused.
  p->isDead = true;
  p->followSpeed = 0;
  if (platform::PathFollower* f = p->splineFollower.Get()) f->followSpeed = p->followSpeed;
  if (ObstacleIF* reaction = Reaction()) {
    reaction->Action();
  } else if (auto* log = GetScene().GetServices().Find<platform::Log>()) {
    // Only an obstacle added by code can get here; a scene file without a reaction is refused.
    log->Warning("Obstacle on " + GetObject().Path() + " has no reaction to play");
  }
  platform::BeginSequence(*this, LoseDelay());
}

platform::Sequence Obstacle::LoseDelay() {
  co_await platform::WaitSeconds{kLoseDelay};
  if (GameManager* m = GameManager::gm.Get()) m->Lose();
}

}  // namespace game
