#pragma once
// Renderers draw a mesh on their object with one material per slot. The slots hold shared
// materials (the scene's materials, by file); OwnMaterial gives a renderer its own copy of a
// slot, made on first access and kept for the renderer's life, so a change to it shows on this
// renderer only. "Visible to a camera" is judged from the main camera's view frustum against the
// renderer's world bounds, the same headless and in a window.
//
// An own copy that only ever had its three toon colours set (SetOwnToonColors) is a light one:
// the shared material it was made from, with the three colours kept in the host's ToonTints
// instead of in a material of its own, so the props the world's mood recolours stay side by side
// and draw as instances of one material. Asking for the copy itself (OwnMaterial) makes it a
// full one from then on. A light copy reads its shared material's other properties as they are.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/math/vec3.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/toon_tints.h"
#include "platform/scene/describe.h"

namespace platform {

// A renderer's own material copies, one entry per slot (none until first asked for). Fixed room,
// so a renderer first switched on during play allocates nothing until a copy is made.
struct OwnMaterials {
  static constexpr size_t kSlots = 8;
  OwnMaterials() { tint.fill(ToonTints::kNone); }
  ~OwnMaterials() { Clear(); }
  OwnMaterials(const OwnMaterials&) = delete;
  OwnMaterials& operator=(const OwnMaterials&) = delete;
  void Clear();
  // A slot's own copy as a material (a light one made full for the moment); nullptr for none.
  std::unique_ptr<Material> Copy(size_t slot) const;

  std::array<std::unique_ptr<Material>, kSlots> slots;
  // Light copies: their entry in `tints` and the shared material they were made from.
  std::array<uint32_t, kSlots> tint;
  std::array<const Material*, kSlots> base{};
  ToonTints* tints = nullptr;
};

class Renderer : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Renderer";
  template <class T>
  static void DescribeRenderer(TypeBuilder<T>& t) {
    t.Field("materials", &Renderer::materials).Help("One material file per slot (up to 8).");
    t.Field("boundsCenter", &Renderer::boundsCenter)
        .Help("Local box for visibility when the object has no mesh.");
    t.Field("boundsSize", &Renderer::boundsSize);
    t.State("ownMaterials", &Renderer::own_);
  }
  static bool Validate(const Renderer& r, std::string& field, std::string& reason);
  Renderer() { ListIn(SceneList::kRenderers); }

  void OnDestroy() override;

  size_t MaterialCount() const { return materials.size(); }
  // The shared material of a slot (nullptr outside the slots or for an empty slot).
  Material* SharedMaterial(size_t slot) const {
    return slot < materials.size() ? materials[slot] : nullptr;
  }
  // This renderer's own copy of a slot, made from the shared one on first access and kept;
  // nullptr outside the slots.
  Material* OwnMaterial(size_t slot) {
    if (slot < own_.slots.size() && own_.slots[slot] && slot < materials.size())
      return own_.slots[slot].get();
    return MakeOwnMaterial(slot);
  }
  bool HasOwnMaterial(size_t slot) const {
    return slot < own_.slots.size() && (own_.slots[slot] || own_.tint[slot] != ToonTints::kNone);
  }
  // Sets the three toon colours of the slot's own copy, made on first use; a light copy while
  // nothing else of it is changed (and the host keeps ToonTints). Nothing outside the slots.
  void SetOwnToonColors(size_t slot, const ToonTint& colors);
  // What the slot draws with: its own full copy once made, else the shared material (under a
  // light copy's colours, which OwnTint gives).
  const Material* DrawnMaterial(size_t slot) const;
  // A light own copy's colours; nullptr when the slot has none.
  const ToonTint* OwnTint(size_t slot) const {
    return slot < own_.tint.size() && own_.tint[slot] != ToonTints::kNone
               ? &(*own_.tints)[own_.tint[slot]]
               : nullptr;
  }
  // A colour the slot draws with, a light copy's included (black with zero alpha for none).
  ColorRGBA DrawnColor(size_t slot, int32_t id) const;
  ColorRGBA DrawnColor(size_t slot, std::string_view name) const {
    return DrawnColor(slot, PropertyToId(name));
  }

  // The mesh it draws (a mesh generator on the object hands it over); none: the bounds fields.
  void SetMesh(const Mesh* mesh);
  const Mesh* GetMesh() const { return mesh_; }

  // The axis-aligned world box around the local bounds, through the object's placement.
  MeshBounds WorldBounds() const;
  // Enabled on an active object, and its world bounds inside the main camera's view frustum.
  bool IsVisible() const;

  std::vector<Material*> materials;
  Vec3 boundsCenter;
  Vec3 boundsSize;

 protected:
  virtual void OnMeshSet() {}

 private:
  friend class RendererGrid;
  Material* MakeOwnMaterial(size_t slot);

  uint32_t gridEntry_ = UINT32_MAX;  // its place in the scene's culling grid
  OwnMaterials own_;
  const Mesh* mesh_ = nullptr;
};

class MeshRenderer : public Renderer {
 public:
  static constexpr std::string_view kTypeName = "MeshRenderer";
  static void Describe(TypeBuilder<MeshRenderer>& t);
};

}  // namespace platform
