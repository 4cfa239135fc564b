#pragma once

namespace host {
class TypeRegistry;
}  // namespace host

namespace game {

// Registers every behaviour type of the game (and the host's own) with `types`, so scene files
// can name them.
void RegisterBehaviours(host::TypeRegistry& types);

}  // namespace game
