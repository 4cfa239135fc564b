#pragma once

namespace host {

// Registers every behaviour type of the host layer (interface, sound, physics, paths,
// animation, ...) with the global type registry, so scene files can name them.
void RegisterHostBehaviours();

}  // namespace host
