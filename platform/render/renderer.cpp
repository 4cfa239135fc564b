#include "platform/render/renderer.h"

#include <algorithm>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/render/camera.h"

namespace host {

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
  mesh_ = mesh;
  OnMeshSet();
}

MeshBounds Renderer::WorldBounds() const {
  Vec3 lo, hi;
  if (mesh_ && !mesh_->Bounds().empty) {
    lo = mesh_->Bounds().min;
    hi = mesh_->Bounds().max;
  } else {
    lo = boundsCenter - boundsSize * 0.5f;
    hi = boundsCenter + boundsSize * 0.5f;
  }
  const Node& n = GetNode();
  MeshBounds out;
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    const Vec3 p = n.TransformPoint(corner);
    if (out.empty) {
      out = {p, p, false};
      continue;
    }
    out.min = {std::min(out.min.x, p.x), std::min(out.min.y, p.y), std::min(out.min.z, p.z)};
    out.max = {std::max(out.max.x, p.x), std::max(out.max.y, p.y), std::max(out.max.z, p.z)};
  }
  return out;
}

bool Renderer::IsVisible() const {
  if (!ActiveAndEnabled()) return false;
  const Camera* camera = Camera::Main(GetScene());
  if (!camera) return false;
  const MeshBounds b = WorldBounds();
  return camera->SeesBox(b.Center(), b.Size() * 0.5f);
}

}  // namespace host
