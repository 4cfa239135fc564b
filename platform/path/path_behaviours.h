#pragma once

namespace platform {

class TypeRegistry;

// Registers Path, PathFollower, PathPositioner, ObjectController, RoadMeshGenerator and
// PathBounds with `types`.
void RegisterPathBehaviours(TypeRegistry& types);

}  // namespace platform
