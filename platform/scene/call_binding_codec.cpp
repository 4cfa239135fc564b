/*
 * Reads an operation binding from JSON and writes its text back as given. The type and operation
 * are checked at once; whether a named object has the behaviour is checked later, when the object
 * can be looked up.
 */
#include "platform/scene/call_binding_codec.h"

#include <string>

#include "platform/core/scene_object.h"
#include "platform/scene/json_read.h"

namespace platform {

namespace {

void ReadBinding(const CodecOps&, void* pv, const Json& j, const std::string& at,
                 LoadContext& ctx) {
  CallBinding& v = *static_cast<CallBinding*>(pv);
  // Cleared first, so null in the file leaves an unbound value, which is written as null again.
  v = {};
  if (j.is_null()) return;
  Expect(j.is_string(), at, "\"Type.Operation\" or \"path:Type.Operation\"", j);
  if (!ctx.types) throw LoadError(at, "no behaviour types to bind an operation of");
  std::string error;
  if (!CallBinding::Parse(j.get<std::string>(), v, error, *ctx.types)) throw LoadError(at, error);
  if (!v.objectPath.empty()) {
    // The callback gets its own copies of the strings, so it does not depend on the field when it
    // runs.
    std::string type = v.typeName, path = v.objectPath;
    ctx.deferObject(path, at, [type, path, at](SceneObject& o) {
      if (!o.GetBehaviourByType(type)) throw LoadError(at, "object '" + path + "' has no " + type);
    });
  }
}

Json WriteBinding(const CodecOps&, const void* pv) {
  const CallBinding& v = *static_cast<const CallBinding*>(pv);
  return v ? Json(v.text) : Json(nullptr);
}

}  // namespace

const CodecOps& FieldCodec<CallBinding>::Ops() {
  static constexpr CodecOps ops{"operation binding", &ReadBinding, &WriteBinding,
                                &CopyAsIs<CallBinding>};
  return ops;
}

}  // namespace platform
