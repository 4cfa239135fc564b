#pragma once
// Codecs: Read parses a JSON value (throwing LoadError at `at`), Write gives the dump's value,
// Copy takes the value over into a copy. The codec of a field comes from its C++ type, as
// FieldCodec<V>::Ops(); a type of another kind brings its own in a codec header of its kind.
//
// A codec is a table of functions over the value seen as void*. What touches JSON is compiled
// once, in field_codec.cpp or the .cpp of a kind's codecs; the templates here only give those
// functions what they need of one C++ type (how to reach a list's elements, which behaviour a
// reference wants, an enumeration's names). So a file that declares fields, as every behaviour's
// Describe does, never sees the JSON library.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"
#include "platform/io/json_fwd.h"
#include "platform/math/color.h"
#include "platform/math/quat.h"
#include "platform/math/vec3.h"
#include "platform/scene/copy_map.h"
#include "platform/scene/enum_names.h"
#include "platform/scene/load_context.h"
#include "platform/scene/load_error.h"
#include "platform/scene/template.h"

namespace platform {

struct CodecOps {
  using ReadFn = void (*)(const CodecOps& self, void* v, const Json& j, const std::string& at,
                          LoadContext& ctx);
  using WriteFn = Json (*)(const CodecOps& self, const void* v);
  using CopyFn = void (*)(const CodecOps& self, void* d, const void* s, const CopyMap& m);

  const char* kind;
  ReadFn read;
  WriteFn write;
  CopyFn copy;
  // What a family of kinds needs of the one type at hand (ListOps, BehaviourRefOps, ...).
  const void* data = nullptr;

  void Read(void* v, const Json& j, const std::string& at, LoadContext& ctx) const {
    read(*this, v, j, at, ctx);
  }
  Json Write(const void* v) const;
  void Copy(void* d, const void* s, const CopyMap& m) const { copy(*this, d, s, m); }
};

// Copy for values that are taken over as they are.
template <class V>
void CopyAsIs(const CodecOps&, void* d, const void* s, const CopyMap&) {
  *static_cast<V*>(d) = *static_cast<const V*>(s);
}

template <class T>
constexpr std::string_view TypeLabel() {
  if constexpr (requires { T::kTypeName; }) {
    return std::string_view(T::kTypeName);
  } else {
    return "behaviour";
  }
}

template <class V, class Enable = void>
struct FieldCodec;

template <>
struct FieldCodec<int32_t> {
  static const CodecOps& Ops();
};
template <>
struct FieldCodec<float> {
  static const CodecOps& Ops();
};
template <>
struct FieldCodec<bool> {
  static const CodecOps& Ops();
};
template <>
struct FieldCodec<std::string> {
  static const CodecOps& Ops();
};
template <>
struct FieldCodec<Vec3> {
  static const CodecOps& Ops();
};
// Colours as [r, g, b, a] fractions or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<ColorRGBA> {
  static const CodecOps& Ops();
};
// Rotations as a quaternion [x, y, z, w]; a scene sets rotations as Euler angles on objects, so
// this serves behaviours' own remembered rotations in the state dump.
template <>
struct FieldCodec<Quat> {
  static const CodecOps& Ops();
};
template <>
struct FieldCodec<ObjectRef> {
  static const CodecOps& Ops();
};
template <>
struct FieldCodec<Template> {
  static const CodecOps& Ops();
};

// A behaviour reference names the object; the behaviour is the first of the field's type on it.
struct BehaviourRefOps {
  std::string_view label;
  Behaviour* (*find)(SceneObject& o);  // the first of the type on o, or nullptr
  Behaviour* (*cast)(Behaviour* b);    // b when it is of the type, else nullptr
  Behaviour* (*get)(const void* ref);
  void (*set)(void* ref, Behaviour* b);  // b is of the type, or nullptr

  static void Read(const CodecOps& self, void* v, const Json& j, const std::string& at,
                   LoadContext& ctx);
  static Json Write(const CodecOps& self, const void* v);
  static void Copy(const CodecOps& self, void* d, const void* s, const CopyMap& m);
};

template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Behaviour, T>>> {
  static const CodecOps& Ops() {
    static constexpr BehaviourRefOps ref{
        TypeLabel<T>(), [](SceneObject& o) -> Behaviour* { return o.GetBehaviour<T>(); },
        [](Behaviour* b) -> Behaviour* { return dynamic_cast<T*>(b); },
        [](const void* r) -> Behaviour* { return static_cast<const Ref<T>*>(r)->Get(); },
        [](void* r, Behaviour* b) { static_cast<Ref<T>*>(r)->Reset(static_cast<T*>(b)); }};
    static constexpr CodecOps ops{"object path", &BehaviourRefOps::Read, &BehaviourRefOps::Write,
                                  &BehaviourRefOps::Copy, &ref};
    return ops;
  }
};

// A template whose root must carry the field's type; written and copied as any template.
struct TemplateOfOps {
  std::string_view label;
  bool (*fits)(SceneObject& root);

  static void Read(const CodecOps& self, void* v, const Json& j, const std::string& at,
                   LoadContext& ctx);
  static Json Write(const CodecOps& self, const void* v);
};

template <class T>
struct FieldCodec<TemplateOf<T>> {
  // Read and written through a Template*: TemplateOf adds nothing to its base, so the two share
  // their address (the fuzz build's clang lacks is_pointer_interconvertible_base_of).
  static_assert(std::is_base_of_v<Template, TemplateOf<T>> &&
                sizeof(TemplateOf<T>) == sizeof(Template));
  static const CodecOps& Ops() {
    static constexpr TemplateOfOps fit{
        TypeLabel<T>(), [](SceneObject& root) { return root.GetBehaviour<T>() != nullptr; }};
    static constexpr CodecOps ops{"template path", &TemplateOfOps::Read, &TemplateOfOps::Write,
                                  &CopyAsIs<TemplateOf<T>>, &fit};
    return ops;
  }
};

// Assets (sound clips, later meshes and textures) are files under content/, named by path.
// A type A is an asset when it has kAssetKind, a `path` member and
// `static std::shared_ptr<const A> Load(const std::string& file, const std::string& contentPath,
//                                       std::string& error)`.
struct AssetOps {
  const std::type_info& (*type)();
  std::shared_ptr<const void> (*load)(const std::string& file, const std::string& contentPath,
                                      std::string& error);
  const std::string* (*path)(const void* field);  // nullptr when the field holds none
  void (*set)(void* field, const void* asset);

  static void Read(const CodecOps& self, void* v, const Json& j, const std::string& at,
                   LoadContext& ctx);
  static Json Write(const CodecOps& self, const void* v);
};

template <class A>
struct FieldCodec<const A*, std::enable_if_t<sizeof(A::kAssetKind) != 0>> {
  static const CodecOps& Ops() {
    static constexpr AssetOps asset{
        []() -> const std::type_info& { return typeid(A); },
        [](const std::string& file, const std::string& rel, std::string& error) {
          return std::static_pointer_cast<const void>(A::Load(file, rel, error));
        },
        [](const void* f) -> const std::string* {
          const A* a = *static_cast<const A* const*>(f);
          return a ? &a->path : nullptr;
        },
        [](void* f, const void* a) { *static_cast<const A**>(f) = static_cast<const A*>(a); }};
    static constexpr CodecOps ops{A::kAssetKind, &AssetOps::Read, &AssetOps::Write,
                                  &CopyAsIs<const A*>, &asset};
    return ops;
  }
};

// Enumerations by the names of their EnumNames (platform/scene/enum_names.h).
struct EnumOps {
  struct Name {
    int64_t value;
    const char* name;
  };
  const Name* names;
  size_t count;
  int64_t (*get)(const void* v);
  void (*set)(void* v, int64_t value);

  static void Read(const CodecOps& self, void* v, const Json& j, const std::string& at,
                   LoadContext& ctx);
  static Json Write(const CodecOps& self, const void* v);
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E> && sizeof(EnumNames<E>) != 0>> {
  static constexpr auto kNames = [] {
    std::array<EnumOps::Name, std::size(EnumNames<E>::kNames)> a{};
    for (size_t i = 0; i < a.size(); ++i) {
      const auto& [value, name] = EnumNames<E>::kNames[i];
      a[i] = {static_cast<int64_t>(value), name};
    }
    return a;
  }();
  static const CodecOps& Ops() {
    static constexpr EnumOps names{
        kNames.data(), kNames.size(),
        [](const void* v) { return static_cast<int64_t>(*static_cast<const E*>(v)); },
        [](void* v, int64_t x) { *static_cast<E*>(v) = static_cast<E>(x); }};
    static constexpr CodecOps ops{"name", &EnumOps::Read, &EnumOps::Write, &CopyAsIs<E>, &names};
    return ops;
  }
};

struct ListOps {
  const CodecOps& (*element)();
  size_t (*size)(const void* list);
  void (*resize)(void* list, size_t n);
  void (*clear)(void* list);
  void* (*at)(const void* list, size_t i);

  static void Read(const CodecOps& self, void* v, const Json& j, const std::string& at,
                   LoadContext& ctx);
  static Json Write(const CodecOps& self, const void* v);
  static void Copy(const CodecOps& self, void* d, const void* s, const CopyMap& m);
};

template <class V>
struct FieldCodec<std::vector<V>> {
  static const CodecOps& Ops() {
    using L = std::vector<V>;
    static constexpr ListOps list{&FieldCodec<V>::Ops,
                                  [](const void* l) { return static_cast<const L*>(l)->size(); },
                                  [](void* l, size_t n) { static_cast<L*>(l)->resize(n); },
                                  [](void* l) { static_cast<L*>(l)->clear(); },
                                  [](const void* l, size_t i) -> void* {
                                    return const_cast<V*>(&(*static_cast<const L*>(l))[i]);
                                  }};
    static constexpr CodecOps ops{"list", &ListOps::Read, &ListOps::Write, &ListOps::Copy, &list};
    return ops;
  }
};

}  // namespace platform
