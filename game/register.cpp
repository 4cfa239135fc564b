#include "game/register.h"

#include "game/flow/game_manager.h"
#include "game/flow/intro.h"
#include "game/runner/player_move.h"
#include "platform/host/register.h"
#include "platform/scene/fields.h"

namespace game {

void RegisterBehaviours() {
  host::RegisterHostBehaviours();
  auto& r = host::TypeRegistry::Global();
  r.Register<Intro>();
  r.Register<GameManager>();
  r.Register<PlayerMove>();
}

}  // namespace game
