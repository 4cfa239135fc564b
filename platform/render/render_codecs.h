#pragma once
// The render kind's fields in scene files and the state dump.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/io/json_util.h"
#include "platform/math/mat4.h"
#include "platform/render/material.h"
#include "platform/render/mesh_generator.h"
#include "platform/render/renderer.h"
#include "platform/scene/field_codec.h"
#include "platform/scene/record_builder.h"

namespace platform {

// A shared material field: the content path of a material file, or null. The field holds the
// scene's one material of that file, which the game may change (a shared material is meant to
// be changed for everyone that draws it). The state dump writes the material's current values.
template <>
struct FieldCodec<Material*> {
  static constexpr const char* kKind = Material::kAssetKind;
  static void Read(Material*& v, const Json& j, const std::string& at, LoadContext& ctx);
  static Json Write(Material* const& v) { return v ? v->Dump() : Json(nullptr); }
  static void Copy(Material*& d, Material* const& s, const CopyMap&) { d = s; }
};

template <>
struct FieldCodec<OwnMaterials> {
  static constexpr const char* kKind = "own materials";
  static void Read(OwnMaterials&, const Json& j, const std::string& at, LoadContext&) {
    throw LoadError(at, "own material copies are made at run time, found " + JsonPreview(j));
  }
  static Json Write(const OwnMaterials& v) {
    Json a = Json::array();
    size_t used = 0;
    for (size_t i = 0; i < v.slots.size(); ++i)
      if (v.slots[i]) used = i + 1;
    for (size_t i = 0; i < used; ++i)
      a.push_back(v.slots[i] ? v.slots[i]->Dump() : Json(nullptr));
    return a;
  }
  // A copied renderer starts with the shared materials only.
  static void Copy(OwnMaterials&, const OwnMaterials&, const CopyMap&) {}
};

// Placements in the state dump: 16 numbers, column by column.
template <>
struct FieldCodec<Mat4> {
  static constexpr const char* kKind = "matrix";
  static void Read(Mat4&, const Json& j, const std::string& at, LoadContext&) {
    throw LoadError(at, "a matrix is computed at run time, found " + JsonPreview(j));
  }
  static Json Write(const Mat4& v) {
    Json a = Json::array();
    for (float f : v.m)
      a.push_back(JsonFloat(f));
    return a;
  }
  static void Copy(Mat4& d, const Mat4& s, const CopyMap&) { d = s; }
};

template <>
struct FieldCodec<MeshParts> {
  static constexpr const char* kKind = "list of shape parts";
  static void Read(MeshParts& v, const Json& j, const std::string& at, LoadContext& ctx);
  static Json Write(const MeshParts& v) {
    return FieldCodec<std::vector<ShapePart>>::Write(v.parts);
  }
  static void Copy(MeshParts& d, const MeshParts& s, const CopyMap&) { d = s; }
};

}  // namespace platform
