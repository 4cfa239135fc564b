#include "platform/render/renderer.h"

#include <algorithm>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/render/render_codecs.h"
#include "platform/scene/type_builder.h"

namespace platform {

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) {
  DescribeRenderer(t);
}

bool Renderer::Validate(const Renderer& r, std::string& field, std::string& reason) {
  if (r.materials.size() > OwnMaterials::kSlots) {
    field = "materials";
    reason = "a renderer has at most " + std::to_string(OwnMaterials::kSlots) +
             " material slots, found " + std::to_string(r.materials.size());
    return false;
  }
  return true;
}

void Renderer::OnDestroy() {
  for (auto& own : own_.slots)
    own.reset();
}

Material* Renderer::MakeOwnMaterial(size_t slot) {
  if (slot >= materials.size() || slot >= own_.slots.size()) return nullptr;
  auto& own = own_.slots[slot];
  if (!own)
    own = materials[slot] ? std::make_unique<Material>(*materials[slot])
                          : std::make_unique<Material>();
  return own.get();
}

const Material* Renderer::DrawnMaterial(size_t slot) const {
  if (HasOwnMaterial(slot)) return own_.slots[slot].get();
  return SharedMaterial(slot);
}

void Renderer::SetMesh(const Mesh* mesh) {
  // The culling grid files it by its mesh: it leaves with the old one and joins with the new.
  ListWatcher* grid = nullptr;
  if (mesh != mesh_ && gridEntry_ != UINT32_MAX)
    grid = GetScene().ListWatcherOf(SceneList::kRenderers);
  if (grid) grid->Left(*this);
  mesh_ = mesh;
  if (grid) grid->Joined(*this);
  OnMeshSet();
}

MeshBounds Renderer::WorldBounds() const {
  MeshBounds local;
  if (mesh_ && !mesh_->Bounds().empty)
    local = mesh_->Bounds();
  else
    local = {boundsCenter - boundsSize * 0.5f, boundsCenter + boundsSize * 0.5f, false};
  return TransformBounds(local, GetNode().LocalToWorld());
}

bool Renderer::IsVisible() const {
  if (!ActiveAndEnabled()) return false;
  const Camera* camera = Camera::Main(GetScene());
  if (!camera) return false;
  const MeshBounds b = WorldBounds();
  return camera->SeesBox(b.Center(), b.Size() * 0.5f);
}

}  // namespace platform
