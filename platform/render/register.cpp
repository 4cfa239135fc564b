/*
 * Fills the caller's registry with the six behaviour types listed here by hand, one call each, so
 * a new render behaviour has to be added to the list as well.
 */
#include "platform/render/register.h"

#include "platform/render/camera.h"
#include "platform/render/mesh_generator.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/render/sprite.h"
#include "platform/scene/type_registry.h"

namespace platform {

void RegisterRenderBehaviours(TypeRegistry& r) {
  r.Register<Camera>();
  r.Register<MeshRenderer>();
  r.Register<SkinnedMeshRenderer>();
  r.Register<MeshGenerator>();
  r.Register<SceneRenderSettings>();
  r.Register<SpriteRenderer>();
}

}  // namespace platform
