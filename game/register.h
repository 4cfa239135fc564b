#pragma once

namespace platform {
class TypeRegistry;
}  // namespace platform

namespace game {

// Registers every behaviour type of the game (and the host's own) with `types`, so scene files
// can name them.
void RegisterBehaviours(platform::TypeRegistry& types);

}  // namespace game
