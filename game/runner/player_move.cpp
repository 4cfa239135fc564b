#include "game/runner/player_move.h"

namespace game {

host::Ref<PlayerMove> PlayerMove::player;

}  // namespace game
