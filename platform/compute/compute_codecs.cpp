/*
 * Reads and writes shader and texture pointer fields through one table of plain functions per
 * field type. A shader field is stored as its content path and resolved through the load context.
 * A texture field can be written out but not read back, since reading one throws.
 */
#include "platform/compute/compute_codecs.h"

#include <memory>
#include <string>
#include <typeindex>

#include "platform/scene/json_read.h"

namespace platform {

namespace {

void ReadShader(const CodecOps&, void* pv, const Json& j, const std::string& at, LoadContext& ctx) {
  // pv is the address of the field, which is itself a pointer. Clearing it first means a JSON null
  // needs no further work.
  ComputeShader*& v = *static_cast<ComputeShader**>(pv);
  v = nullptr;
  if (j.is_null()) return;
  Expect(j.is_string(), at, "a compute shader's content path or null", j);
  auto p = ctx.loadAsset(
      j.get<std::string>(), at, std::type_index(typeid(ComputeShader)),
      [](const std::string& file, const std::string& rel, std::string& error) {
        // The cast drops the type, so the type_index passed beside it and the static_cast after
        // the call must go on naming the same class.
        return std::static_pointer_cast<const void>(ComputeShader::Load(file, rel, error));
      });
  // Made as a non-const shader by Load; the scene's library keeps it for the scene's life, and
  // its bindings are the game's to set.
  v = const_cast<ComputeShader*>(static_cast<const ComputeShader*>(p.get()));
}

Json WriteShader(const CodecOps&, const void* pv) {
  const ComputeShader* v = *static_cast<ComputeShader* const*>(pv);
  return v ? Json(v->path) : Json(nullptr);
}

void ReadTexture(const CodecOps&, void*, const Json& j, const std::string& at, LoadContext&) {
  throw LoadError(at, "a render texture is made at run time, found " + JsonPreview(j));
}

Json WriteTexture(const CodecOps&, const void* pv) {
  const RenderTexture* v = *static_cast<RenderTexture* const*>(pv);
  if (!v) return nullptr;
  // A 256 by 128 texture becomes "256x128", a space and the format's name.
  return std::to_string(v->Width()) + "x" + std::to_string(v->Height()) + " " +
         FormatName(v->Format());
}

}  // namespace

const CodecOps& FieldCodec<ComputeShader*>::Ops() {
  static constexpr CodecOps ops{ComputeShader::kAssetKind, &ReadShader, &WriteShader,
                                &CopyAsIs<ComputeShader*>};
  return ops;
}

const CodecOps& FieldCodec<RenderTexture*>::Ops() {
  static constexpr CodecOps ops{"render texture", &ReadTexture, &WriteTexture,
                                &CopyAsIs<RenderTexture*>};
  return ops;
}

}  // namespace platform
