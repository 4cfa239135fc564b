#pragma once
// Operation bindings in scene files: checked against the file's behaviour types when read.
#include <string>

#include "platform/core/scene_object.h"
#include "platform/io/json_util.h"
#include "platform/scene/call_binding.h"
#include "platform/scene/field_codec.h"

namespace platform {

template <>
struct FieldCodec<CallBinding> {
  static constexpr const char* kKind = "operation binding";
  static void Read(CallBinding& v, const Json& j, const std::string& at, LoadContext& ctx) {
    v = {};
    if (j.is_null()) return;
    Expect(j.is_string(), at, "\"Type.Operation\" or \"path:Type.Operation\"", j);
    if (!ctx.types) throw LoadError(at, "no behaviour types to bind an operation of");
    std::string error;
    if (!CallBinding::Parse(j.get<std::string>(), v, error, *ctx.types)) throw LoadError(at, error);
    if (!v.objectPath.empty()) {
      std::string type = v.typeName, path = v.objectPath;
      ctx.deferObject(path, at, [type, path, at](SceneObject& o) {
        if (!o.GetBehaviourByType(type))
          throw LoadError(at, "object '" + path + "' has no " + type);
      });
    }
  }
  static Json Write(const CallBinding& v) { return v ? Json(v.text) : Json(nullptr); }
  static void Copy(CallBinding& d, const CallBinding& s, const CopyMap&) { d = s; }
};

}  // namespace platform
