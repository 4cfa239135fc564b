/*
 * Decides what a renderer draws: its mesh, its box in the world and the material of each slot. A
 * slot draws the shared material, a light copy (a tint in ToonTints over a remembered base
 * material) or a full copy of its own. SetOwnToonColors prefers the light form, MakeOwnMaterial
 * turns it into a full one, and a slot is never both. OnDestroy gives the tints back.
 */
#include "platform/render/renderer.h"

#include <algorithm>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/core/services.h"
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

void OwnMaterials::Clear() {
  for (auto& own : slots)
    own.reset();
  for (uint32_t& t : tint) {
    // Tints live in the shared ToonTints, so each must be handed back; the base materials are only
    // pointed at and are simply forgotten.
    if (t != ToonTints::kNone && tints) tints->Remove(t);
    t = ToonTints::kNone;
  }
  base.fill(nullptr);
}

// The caller owns the result, and changing it does not affect the slot. Null means the slot has
// nothing of its own.
std::unique_ptr<Material> OwnMaterials::Copy(size_t slot) const {
  if (slot >= kSlots) return nullptr;
  if (slots[slot]) return std::make_unique<Material>(*slots[slot]);
  if (tint[slot] == ToonTints::kNone) return nullptr;
  auto m = base[slot] ? std::make_unique<Material>(*base[slot]) : std::make_unique<Material>();
  (*tints)[tint[slot]].ApplyTo(*m);
  return m;
}

void Renderer::OnDestroy() {
  own_.Clear();
}

Material* Renderer::MakeOwnMaterial(size_t slot) {
  if (slot >= materials.size() || slot >= own_.slots.size()) return nullptr;
  auto& own = own_.slots[slot];
  if (own) return own.get();
  uint32_t& tint = own_.tint[slot];
  if (tint != ToonTints::kNone) {
    // A light copy becomes a full one: its shared material as it was, with its colours.
    own = own_.Copy(slot);
    // Only after Copy, which still reads the colours through this handle.
    own_.tints->Remove(tint);
    tint = ToonTints::kNone;
    own_.base[slot] = nullptr;
  } else {
    own = materials[slot] ? std::make_unique<Material>(*materials[slot])
                          : std::make_unique<Material>();
  }
  return own.get();
}

void Renderer::SetOwnToonColors(size_t slot, const ToonTint& colors) {
  if (slot >= materials.size() || slot >= own_.slots.size()) return;
  if (Material* full = own_.slots[slot].get()) {
    colors.ApplyTo(*full);
    return;
  }
  uint32_t& tint = own_.tint[slot];
  if (tint != ToonTints::kNone) {
    (*own_.tints)[tint] = colors;
    return;
  }
  if (!own_.tints) own_.tints = GetScene().GetServices().Find<ToonTints>();
  if (!own_.tints) {
    // Cannot be null here, since the slot was checked at the top.
    colors.ApplyTo(*MakeOwnMaterial(slot));
    return;
  }
  tint = own_.tints->Add(colors);
  // Remembered now, so putting another material in the slot later does not change what the light
  // copy draws.
  own_.base[slot] = materials[slot];
}

// For a light copy this is the base without its tint, so colours must be asked of DrawnColor.
const Material* Renderer::DrawnMaterial(size_t slot) const {
  if (slot < own_.slots.size()) {
    if (own_.slots[slot]) return own_.slots[slot].get();
    if (own_.tint[slot] != ToonTints::kNone) return own_.base[slot];
  }
  return SharedMaterial(slot);
}

ColorRGBA Renderer::DrawnColor(size_t slot, int32_t id) const {
  if (const ToonTint* t = OwnTint(slot)) {
    if (id == Material::MainColorId()) return t->color;
    if (id == Material::HighColorId()) return t->high;
    if (id == Material::ShadowColorId()) return t->shadow;
  }
  const Material* m = DrawnMaterial(slot);
  return m ? m->GetColor(id) : ColorRGBA{};
}

void Renderer::SetMesh(const Mesh* mesh) {
  // The culling grid files it by its mesh: it leaves with the old one and joins with the new.
  ListWatcher* grid = nullptr;
  if (mesh != mesh_ && gridEntry_ != UINT32_MAX)
    grid = GetScene().ListWatcherOf(SceneList::kRenderers);
  // Must run while mesh_ is still the old one, since the grid files by it.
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

// Tests only the main camera, and with the world box, so it can be true when the mesh itself is
// just out of view.
bool Renderer::IsVisible() const {
  if (!ActiveAndEnabled()) return false;
  const Camera* camera = Camera::Main(GetScene());
  if (!camera) return false;
  const MeshBounds b = WorldBounds();
  return camera->SeesBox(b.Center(), b.Size() * 0.5f);
}

}  // namespace platform
