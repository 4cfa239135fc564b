#pragma once

namespace game {

// Registers every behaviour type of the game (and the host's own) with the type registry, so
// scene files can name them.
void RegisterBehaviours();

}  // namespace game
