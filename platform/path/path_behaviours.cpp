/*
 * Hands the path, the behaviours that follow or measure it and the road mesh generator to the type
 * registry in one call, so a caller needs none of their headers.
 */
#include "platform/path/path_behaviours.h"

#include "platform/path/object_controller.h"
#include "platform/path/path.h"
#include "platform/path/path_bounds.h"
#include "platform/path/path_follower.h"
#include "platform/path/path_positioner.h"
#include "platform/path/road_mesh_generator.h"
#include "platform/scene/type_registry.h"

namespace platform {

void RegisterPathBehaviours(TypeRegistry& types) {
  types.Register<Path>();
  types.Register<PathFollower>();
  types.Register<PathPositioner>();
  types.Register<ObjectController>();
  types.Register<RoadMeshGenerator>();
  types.Register<PathBounds>();
}

}  // namespace platform
