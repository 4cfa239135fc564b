#pragma once

namespace host {

// Registers Path, PathFollower, PathPositioner, ObjectController and RoadMeshGenerator with
// the global type registry.
void RegisterPathBehaviours();

}  // namespace host
