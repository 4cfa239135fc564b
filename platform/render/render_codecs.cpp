/*
 * Supplies the read, write and copy functions for render fields whose types need more than plain
 * values. Shared materials and part lists are read from scene files, while own materials and
 * matrices exist only at run time and refuse to be read. Each FieldCodec gathers its functions in
 * one static table. Reading a part list also builds its mesh, by way of MeshParts::Set.
 */
#include "platform/render/render_codecs.h"

#include <cstddef>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/scene/json_read.h"
#include "platform/scene/record_builder.h"

namespace platform {

namespace {

void ReadMaterial(const CodecOps&, void* pv, const Json& j, const std::string& at,
                  LoadContext& ctx) {
  Material*& v = *static_cast<Material**>(pv);
  // Cleared before anything can fail, so the field never keeps an earlier material after a null or
  // a bad value.
  v = nullptr;
  if (j.is_null()) return;
  Expect(j.is_string(), at, "a material's content path or null", j);
  auto p =
      ctx.loadAsset(j.get<std::string>(), at, std::type_index(typeid(Material)),
                    [](const std::string& file, const std::string& rel, std::string& error) {
                      return std::static_pointer_cast<const void>(Material::Load(file, rel, error));
                    });
  // Made as a non-const material by Load; the scene's library keeps it for the scene's life.
  v = const_cast<Material*>(static_cast<const Material*>(p.get()));
}

Json WriteMaterial(const CodecOps&, const void* pv) {
  const Material* v = *static_cast<Material* const*>(pv);
  // Writes the material's values, not the path that ReadMaterial expects.
  return v ? v->Dump() : Json(nullptr);
}

void ReadOwn(const CodecOps&, void*, const Json& j, const std::string& at, LoadContext&) {
  throw LoadError(at, "own material copies are made at run time, found " + JsonPreview(j));
}

Json WriteOwn(const CodecOps&, const void* pv) {
  const OwnMaterials& v = *static_cast<const OwnMaterials*>(pv);
  Json a = Json::array();
  size_t used = 0;
  // Finds the last slot in use so that trailing unused ones are left out. Gaps before it stay as
  // null to keep positions equal to slots: a copy in slot 2 alone gives null, null and then the
  // material.
  for (size_t i = 0; i < v.slots.size(); ++i)
    if (v.slots[i] || v.tint[i] != ToonTints::kNone) used = i + 1;
  // A light copy dumps as the material it stands for.
  for (size_t i = 0; i < used; ++i) {
    const std::unique_ptr<Material> m = v.Copy(i);
    a.push_back(m ? m->Dump() : Json(nullptr));
  }
  return a;
}

// A copied renderer starts with the shared materials only.
void CopyOwn(const CodecOps&, void*, const void*, const CopyMap&) {}

void ReadMatrix(const CodecOps&, void*, const Json& j, const std::string& at, LoadContext&) {
  throw LoadError(at, "a matrix is computed at run time, found " + JsonPreview(j));
}

Json WriteMatrix(const CodecOps&, const void* pv) {
  Json a = Json::array();
  for (float f : static_cast<const Mat4*>(pv)->m)
    a.push_back(JsonFloat(f));
  return a;
}

void ReadParts(const CodecOps&, void* pv, const Json& j, const std::string& at, LoadContext& ctx) {
  MeshParts& v = *static_cast<MeshParts*>(pv);
  // Read and checked in a local list first, so a bad entry throws while the field still has its
  // old parts and mesh.
  std::vector<ShapePart> parts;
  FieldCodec<std::vector<ShapePart>>::Ops().Read(&parts, j, at, ctx);
  for (size_t i = 0; i < parts.size(); ++i) {
    const ShapePart& p = parts[i];
    const std::string pat = at + "/" + std::to_string(i);
    if (p.segments < 3 || p.segments > MeshParts::kMaxSegments)
      throw LoadError(pat + "/segments", "segments must be from 3 to " +
                                             std::to_string(MeshParts::kMaxSegments) + ", found " +
                                             std::to_string(p.segments));
    if (p.slot < 0 || p.slot >= MeshParts::kMaxSlots)
      throw LoadError(pat + "/slot", "slot must be from 0 to " +
                                         std::to_string(MeshParts::kMaxSlots - 1) + ", found " +
                                         std::to_string(p.slot));
    // Written as a negated test so that a NaN is refused as well; zero is allowed.
    if (!(p.size.x >= 0 && p.size.y >= 0 && p.size.z >= 0))
      throw LoadError(pat + "/size", "a size cannot be negative");
  }
  v.Set(std::move(parts));
}

Json WriteParts(const CodecOps&, const void* pv) {
  // The mesh is left out, since it follows entirely from the parts.
  return FieldCodec<std::vector<ShapePart>>::Ops().Write(&static_cast<const MeshParts*>(pv)->parts);
}

}  // namespace

const CodecOps& FieldCodec<Material*>::Ops() {
  static constexpr CodecOps ops{Material::kAssetKind, &ReadMaterial, &WriteMaterial,
                                &CopyAsIs<Material*>};
  return ops;
}
const CodecOps& FieldCodec<OwnMaterials>::Ops() {
  static constexpr CodecOps ops{"own materials", &ReadOwn, &WriteOwn, &CopyOwn};
  return ops;
}
const CodecOps& FieldCodec<Mat4>::Ops() {
  static constexpr CodecOps ops{"matrix", &ReadMatrix, &WriteMatrix, &CopyAsIs<Mat4>};
  return ops;
}
const CodecOps& FieldCodec<MeshParts>::Ops() {
  // Copying the struct copies its shared pointer, so both copies use one mesh.
  static constexpr CodecOps ops{"list of shape parts", &ReadParts, &WriteParts,
                                &CopyAsIs<MeshParts>};
  return ops;
}

}  // namespace platform
