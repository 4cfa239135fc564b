#pragma once
// The compute kind's fields in scene files and the state dump.
#include "platform/compute/compute_shader.h"
#include "platform/compute/render_texture.h"
#include "platform/scene/field_codec.h"

namespace platform {

// A compute shader field: the content path of a shader file, or null. The scene's one shader of
// that file, whose bindings the game sets.
template <>
struct FieldCodec<ComputeShader*> {
  static const CodecOps& Ops();
};

// A texture field (a behaviour's remembered texture): made at run time, shown in the state dump
// by its size and format.
template <>
struct FieldCodec<RenderTexture*> {
  static const CodecOps& Ops();
};

}  // namespace platform
