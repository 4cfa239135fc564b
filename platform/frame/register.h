#pragma once

namespace platform {

class TypeRegistry;

// Registers every behaviour type of the host layer (interface, sound, physics, paths,
// animation, ...) with `types`, so scene files can name them.
void RegisterHostBehaviours(TypeRegistry& types);

}  // namespace platform
