#pragma once
// Codecs: Read parses a JSON value (throwing LoadError at `at`), Write gives the dump's value,
// Copy takes the value over into a copy. The codec of a field comes from its C++ type; a type of
// another kind brings its own specialisation in a codec header of its kind.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"
#include "platform/io/json_util.h"
#include "platform/math/color.h"
#include "platform/math/quat.h"
#include "platform/math/vec3.h"
#include "platform/scene/copy_map.h"
#include "platform/scene/enum_names.h"
#include "platform/scene/load_context.h"
#include "platform/scene/load_error.h"
#include "platform/scene/template.h"

namespace platform {

template <class T>
std::string TypeLabel() {
  if constexpr (requires { T::kTypeName; }) {
    return std::string(T::kTypeName);
  } else {
    return "behaviour";
  }
}

template <class V, class Enable = void>
struct FieldCodec;

inline void Expect(bool ok, const std::string& at, const char* what, const Json& j) {
  if (!ok) throw LoadError(at, std::string("expected ") + what + ", found " + JsonPreview(j));
}

template <>
struct FieldCodec<int32_t> {
  static constexpr const char* kKind = "integer";
  static void Read(int32_t& v, const Json& j, const std::string& at, LoadContext&) {
    Expect(j.is_number_integer(), at, "an integer", j);
    auto x = j.get<int64_t>();
    if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max() ||
        (j.is_number_unsigned() &&
         j.get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())))
      throw LoadError(at, "integer out of the 32-bit range: " + JsonPreview(j));
    v = static_cast<int32_t>(x);
  }
  static Json Write(const int32_t& v) { return v; }
  static void Copy(int32_t& d, const int32_t& s, const CopyMap&) { d = s; }
};

template <>
struct FieldCodec<float> {
  static constexpr const char* kKind = "number";
  static void Read(float& v, const Json& j, const std::string& at, LoadContext&) {
    Expect(JsonToFloat(j, v), at, "a number within the float range", j);
  }
  static Json Write(const float& v) { return JsonFloat(v); }
  static void Copy(float& d, const float& s, const CopyMap&) { d = s; }
};

template <>
struct FieldCodec<bool> {
  static constexpr const char* kKind = "boolean";
  static void Read(bool& v, const Json& j, const std::string& at, LoadContext&) {
    Expect(j.is_boolean(), at, "true or false", j);
    v = j.get<bool>();
  }
  static Json Write(const bool& v) { return v; }
  static void Copy(bool& d, const bool& s, const CopyMap&) { d = s; }
};

template <>
struct FieldCodec<std::string> {
  static constexpr const char* kKind = "text";
  static void Read(std::string& v, const Json& j, const std::string& at, LoadContext&) {
    Expect(j.is_string(), at, "a text", j);
    v = j.get<std::string>();
  }
  static Json Write(const std::string& v) { return v; }
  static void Copy(std::string& d, const std::string& s, const CopyMap&) { d = s; }
};

void ReadFloats(float* out, int n, const Json& j, const std::string& at, const char* what);

template <>
struct FieldCodec<Vec3> {
  static constexpr const char* kKind = "vector [x, y, z]";
  static void Read(Vec3& v, const Json& j, const std::string& at, LoadContext&) {
    float f[3];
    ReadFloats(f, 3, j, at, "[x, y, z]");
    v = {f[0], f[1], f[2]};
  }
  static Json Write(const Vec3& v) { return JsonVec3(v); }
  static void Copy(Vec3& d, const Vec3& s, const CopyMap&) { d = s; }
};

// Colours as [r, g, b, a] fractions or "#rrggbb" / "#rrggbbaa".
ColorRGBA ReadColor(const Json& j, const std::string& at);

template <>
struct FieldCodec<ColorRGBA> {
  static constexpr const char* kKind = "colour";
  static void Read(ColorRGBA& v, const Json& j, const std::string& at, LoadContext&) {
    v = ReadColor(j, at);
  }
  static Json Write(const ColorRGBA& v) { return JsonColor(v); }
  static void Copy(ColorRGBA& d, const ColorRGBA& s, const CopyMap&) { d = s; }
};

inline Json PathOrNull(const SceneObject* o) {
  return o ? Json(o->Path()) : Json(nullptr);
}

template <>
struct FieldCodec<ObjectRef> {
  static constexpr const char* kKind = "object path";
  static void Read(ObjectRef& v, const Json& j, const std::string& at, LoadContext& ctx) {
    v = nullptr;
    if (j.is_null()) return;
    Expect(j.is_string(), at, "an object path or null", j);
    ctx.deferObject(j.get<std::string>(), at, [&v](SceneObject& o) { v = &o; });
  }
  static Json Write(const ObjectRef& v) { return PathOrNull(v.Get()); }
  static void Copy(ObjectRef& d, const ObjectRef& s, const CopyMap& m) { d = m.Object(s.Get()); }
};

// A behaviour reference names the object; the behaviour is the first of the field's type on it.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Behaviour, T>>> {
  static constexpr const char* kKind = "object path";
  static void Read(Ref<T>& v, const Json& j, const std::string& at, LoadContext& ctx) {
    v = nullptr;
    if (j.is_null()) return;
    Expect(j.is_string(), at, "an object path or null", j);
    std::string path = j.get<std::string>();
    ctx.deferObject(path, at, [&v, at, path](SceneObject& o) {
      T* t = o.GetBehaviour<T>();
      if (!t) throw LoadError(at, "object '" + path + "' has no " + TypeLabel<T>());
      v = t;
    });
  }
  static Json Write(const Ref<T>& v) {
    T* t = v.Get();
    return t ? Json(static_cast<Behaviour*>(t)->GetObject().Path()) : Json(nullptr);
  }
  static void Copy(Ref<T>& d, const Ref<T>& s, const CopyMap& m) {
    T* t = s.Get();
    d = t ? dynamic_cast<T*>(m.Find(static_cast<Behaviour*>(t))) : nullptr;
  }
};

template <>
struct FieldCodec<Template> {
  static constexpr const char* kKind = "template path";
  static void Read(Template& v, const Json& j, const std::string& at, LoadContext& ctx) {
    v = {};
    if (j.is_null()) return;
    Expect(j.is_string(), at, "a template path or null", j);
    v = ctx.loadTemplate(j.get<std::string>(), at);
  }
  static Json Write(const Template& v) { return v.root ? Json(v.path) : Json(nullptr); }
  static void Copy(Template& d, const Template& s, const CopyMap&) { d = s; }
};

template <class T>
struct FieldCodec<TemplateOf<T>> {
  static constexpr const char* kKind = "template path";
  static void Read(TemplateOf<T>& v, const Json& j, const std::string& at, LoadContext& ctx) {
    FieldCodec<Template>::Read(v, j, at, ctx);
    if (v.root && !v.root->template GetBehaviour<T>())
      throw LoadError(at, "template '" + v.path + "' has no " + TypeLabel<T>() + " on its root");
  }
  static Json Write(const TemplateOf<T>& v) { return FieldCodec<Template>::Write(v); }
  static void Copy(TemplateOf<T>& d, const TemplateOf<T>& s, const CopyMap&) { d = s; }
};

// Assets (sound clips, later meshes and textures) are files under content/, named by path.
// A type A is an asset when it has kAssetKind, a `path` member and
// `static std::shared_ptr<const A> Load(const std::string& file, const std::string& contentPath,
//                                       std::string& error)`.
template <class A>
struct FieldCodec<const A*, std::enable_if_t<sizeof(A::kAssetKind) != 0>> {
  static constexpr const char* kKind = A::kAssetKind;
  static void Read(const A*& v, const Json& j, const std::string& at, LoadContext& ctx) {
    v = nullptr;
    if (j.is_null()) return;
    Expect(j.is_string(), at, "a content path or null", j);
    auto p = ctx.loadAsset(j.get<std::string>(), at, std::type_index(typeid(A)),
                           [](const std::string& file, const std::string& rel, std::string& error) {
                             return std::static_pointer_cast<const void>(A::Load(file, rel, error));
                           });
    v = static_cast<const A*>(p.get());
  }
  static Json Write(const A* const& v) { return v ? Json(v->path) : Json(nullptr); }
  static void Copy(const A*& d, const A* const& s, const CopyMap&) { d = s; }
};

// Rotations as a quaternion [x, y, z, w]; a scene sets rotations as Euler angles on objects, so
// this serves behaviours' own remembered rotations in the state dump.
template <>
struct FieldCodec<Quat> {
  static constexpr const char* kKind = "rotation [x, y, z, w]";
  static void Read(Quat& v, const Json& j, const std::string& at, LoadContext&) {
    float f[4];
    ReadFloats(f, 4, j, at, "[x, y, z, w]");
    v = Quat{f[0], f[1], f[2], f[3]}.Normalized();
  }
  static Json Write(const Quat& v) { return JsonQuat(v); }
  static void Copy(Quat& d, const Quat& s, const CopyMap&) { d = s; }
};

// Enumerations by the names of their EnumNames (platform/scene/enum_names.h).
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E> && sizeof(EnumNames<E>) != 0>> {
  static constexpr const char* kKind = "name";
  static void Read(E& v, const Json& j, const std::string& at, LoadContext&) {
    for (const auto& [value, name] : EnumNames<E>::kNames) {
      if ((j.is_string() && j.get<std::string>() == name) ||
          (j.is_number_integer() && j.get<int64_t>() == static_cast<int64_t>(value))) {
        v = value;
        return;
      }
    }
    std::string names;
    for (const auto& [value, name] : EnumNames<E>::kNames)
      names += std::string(names.empty() ? "" : ", ") + name;
    throw LoadError(at, "expected one of " + names + ", found " + JsonPreview(j));
  }
  static Json Write(const E& v) {
    for (const auto& [value, name] : EnumNames<E>::kNames)
      if (value == v) return name;
    return static_cast<int64_t>(v);
  }
  static void Copy(E& d, const E& s, const CopyMap&) { d = s; }
};

template <class V>
struct FieldCodec<std::vector<V>> {
  static constexpr const char* kKind = "list";
  static void Read(std::vector<V>& v, const Json& j, const std::string& at, LoadContext& ctx) {
    Expect(j.is_array(), at, "a list", j);
    // Sized first: deferred references point into the elements, which must not move.
    v.clear();
    v.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i)
      FieldCodec<V>::Read(v[i], j[i], at + "/" + std::to_string(i), ctx);
  }
  static Json Write(const std::vector<V>& v) {
    Json a = Json::array();
    for (const V& e : v)
      a.push_back(FieldCodec<V>::Write(e));
    return a;
  }
  static void Copy(std::vector<V>& d, const std::vector<V>& s, const CopyMap& m) {
    d.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i)
      FieldCodec<V>::Copy(d[i], s[i], m);
  }
};

}  // namespace platform
