#pragma once

namespace host {

// Registers Path, PathFollower, PathPositioner, ObjectController, RoadMeshGenerator and
// PathBounds with the global type registry.
void RegisterPathBehaviours();

}  // namespace host
