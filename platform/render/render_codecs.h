#pragma once
// The render kind's fields in scene files and the state dump.
#include "platform/math/mat4.h"
#include "platform/render/material.h"
#include "platform/render/mesh_generator.h"
#include "platform/render/renderer.h"
#include "platform/scene/field_codec.h"

namespace platform {

// A shared material field: the content path of a material file, or null. The field holds the
// scene's one material of that file, which the game may change (a shared material is meant to
// be changed for everyone that draws it). The state dump writes the material's current values.
template <>
struct FieldCodec<Material*> {
  static const CodecOps& Ops();
};

// A renderer's own material copies: made at run time, dumped by their values.
template <>
struct FieldCodec<OwnMaterials> {
  static const CodecOps& Ops();
};

// Placements in the state dump: 16 numbers, column by column.
template <>
struct FieldCodec<Mat4> {
  static const CodecOps& Ops();
};

template <>
struct FieldCodec<MeshParts> {
  static const CodecOps& Ops();
};

}  // namespace platform
