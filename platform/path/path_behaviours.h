#pragma once

namespace host {

class TypeRegistry;

// Registers Path, PathFollower, PathPositioner, ObjectController, RoadMeshGenerator and
// PathBounds with `types`.
void RegisterPathBehaviours(TypeRegistry& types);

}  // namespace host
