#pragma once
// The compute kind's fields in scene files and the state dump.
#include <string>

#include "platform/compute/compute_shader.h"
#include "platform/compute/render_texture.h"
#include "platform/io/json_util.h"
#include "platform/scene/field_codec.h"

namespace platform {

// A compute shader field: the content path of a shader file, or null. The scene's one shader of
// that file, whose bindings the game sets.
template <>
struct FieldCodec<ComputeShader*> {
  static constexpr const char* kKind = ComputeShader::kAssetKind;
  static void Read(ComputeShader*& v, const Json& j, const std::string& at, LoadContext& ctx);
  static Json Write(ComputeShader* const& v) { return v ? Json(v->path) : Json(nullptr); }
  static void Copy(ComputeShader*& d, ComputeShader* const& s, const CopyMap&) { d = s; }
};

// A texture field (a behaviour's remembered texture): made at run time, shown in the state dump
// by its size and format.
template <>
struct FieldCodec<RenderTexture*> {
  static constexpr const char* kKind = "render texture";
  static void Read(RenderTexture*&, const Json& j, const std::string& at, LoadContext&) {
    throw LoadError(at, "a render texture is made at run time, found " + JsonPreview(j));
  }
  static Json Write(RenderTexture* const& v);
  static void Copy(RenderTexture*& d, RenderTexture* const& s, const CopyMap&) { d = s; }
};

}  // namespace platform
