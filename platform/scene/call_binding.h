#pragma once
// "Type.Operation" or "path/to/object:Type.Operation": a public operation without arguments,
// on the first behaviour of that type among the scene's active objects, or on the named object.
// Buttons and the input timeline's calls bind the same way.
#include <string>

#include "platform/core/scene.h"
#include "platform/scene/fields.h"

namespace host {

struct CallBinding {
  std::string objectPath;  // empty: the first behaviour of the type in the scene
  std::string typeName;
  std::string operation;
  std::string text;  // as written

  explicit operator bool() const { return !typeName.empty(); }
  // Checks the form and that the type has the operation.
  static bool Parse(const std::string& text, CallBinding& out, std::string& error,
                    const TypeRegistry& types = TypeRegistry::Global());
  // Calls it in the scene; false with the reason when there is no such behaviour now.
  bool Invoke(Scene& scene, std::string& error,
              const TypeRegistry& types = TypeRegistry::Global()) const;
};

template <>
struct FieldCodec<CallBinding> {
  static constexpr const char* kKind = "operation binding";
  static void Read(CallBinding& v, const Json& j, const std::string& at, LoadContext& ctx) {
    v = {};
    if (j.is_null()) return;
    Expect(j.is_string(), at, "\"Type.Operation\" or \"path:Type.Operation\"", j);
    std::string error;
    if (!CallBinding::Parse(j.get<std::string>(), v, error)) throw LoadError(at, error);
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

}  // namespace host
