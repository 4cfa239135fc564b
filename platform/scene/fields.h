#pragma once
// Each behaviour type declares its fields once, in its Describe function:
//
//   static void Describe(host::TypeBuilder<GameManager>& t) {
//     t.Field("winPanel", &GameManager::winPanel);
//     t.State("level", &GameManager::level);          // shown in the state dump, never read
//     t.Operation("ContinueButton", &GameManager::ContinueButton);
//   }
//
// That one table reads scene files, copies objects, writes the state dump and feeds any
// inspector. The codec of a field comes from its C++ type (FieldCodec below).
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"
#include "platform/io/json_util.h"
#include "platform/math/color.h"
#include "platform/math/quat.h"
#include "platform/math/vec3.h"

namespace host {

// A problem in a file, at a JSON location. The loader adds the file name.
class LoadError : public std::runtime_error {
 public:
  LoadError(std::string location, const std::string& reason)
      : std::runtime_error(reason), location_(std::move(location)) {}
  const std::string& Location() const { return location_; }

 private:
  std::string location_;
};

// A template: an object tree kept aside, copied into the scene on request.
struct Template {
  SceneObject* root = nullptr;
  std::string path;  // relative to content/
  explicit operator bool() const { return root != nullptr; }
};
// A template whose root carries a T.
template <class T>
struct TemplateOf : Template {};

// What a field reader needs from the file being read.
struct LoadContext {
  // Resolve an object path once the whole file is read; set receives the object.
  std::function<void(const std::string& path, const std::string& location,
                     std::function<void(SceneObject&)> set)>
      deferObject;
  std::function<Template(const std::string& path, const std::string& location)> loadTemplate;
  using AssetLoad = std::function<std::shared_ptr<const void>(
      const std::string& file, const std::string& contentPath, std::string& error)>;
  std::function<std::shared_ptr<const void>(const std::string& path, const std::string& location,
                                            std::type_index kind, const AssetLoad& load)>
      loadAsset;
};

// Where copied objects and behaviours went, for references inside a copied tree.
struct CopyMap {
  std::unordered_map<uint64_t, SceneObject*> objects;
  std::unordered_map<uint64_t, Behaviour*> behaviours;
  static uint64_t Key(Handle h) { return (uint64_t(h.index) << 32) | h.generation; }
  SceneObject* Object(const SceneObject* o) const {
    if (!o) return nullptr;
    auto it = objects.find(Key(o->GetHandle()));
    return it == objects.end() ? const_cast<SceneObject*>(o) : it->second;
  }
  Behaviour* Find(const Behaviour* b) const {
    if (!b) return nullptr;
    auto it = behaviours.find(Key(b->GetHandle()));
    return it == behaviours.end() ? const_cast<Behaviour*>(b) : it->second;
  }
};

template <class T>
std::string TypeLabel() {
  if constexpr (requires { T::kTypeName; }) {
    return std::string(T::kTypeName);
  } else {
    return "behaviour";
  }
}

// Codecs: Read parses a JSON value (throwing LoadError at `at`), Write gives the dump's value,
// Copy takes the value over into a copy.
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

// Enumerations by name. A type opts in with its names:
//   template <> struct host::EnumNames<PlayerState> {
//     static constexpr std::pair<PlayerState, const char*> kNames[] = {{PlayerState::RED2, "RED2"},
//     ...};
//   };
// A file gives the name (or the number the name stands for); the dump writes the name.
template <class E>
struct EnumNames;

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

// Plain records (a struct of fields, such as an entry of a list a scene fills), read as a JSON
// object. A type opts in with `static void DescribeRecord(RecordBuilder<T>& r)` declaring its
// fields with r.Field("name", &T::member).
template <class T>
class RecordBuilder {
 public:
  struct Entry {
    std::string name;
    std::function<void(T&, const Json&, const std::string&, LoadContext&)> read;
    std::function<Json(const T&)> write;
    std::function<void(T&, const T&, const CopyMap&)> copy;
  };
  template <class V>
  void Field(std::string name, V T::*member) {
    using Codec = FieldCodec<V>;
    entries.push_back(
        {std::move(name),
         [member](T& r, const Json& j, const std::string& at, LoadContext& ctx) {
           Codec::Read(r.*member, j, at, ctx);
         },
         [member](const T& r) { return Codec::Write(r.*member); },
         [member](T& d, const T& s, const CopyMap& m) { Codec::Copy(d.*member, s.*member, m); }});
  }
  std::vector<Entry> entries;
};

template <class T>
const std::vector<typename RecordBuilder<T>::Entry>& RecordFields() {
  static const std::vector<typename RecordBuilder<T>::Entry> fields = [] {
    RecordBuilder<T> b;
    T::DescribeRecord(b);
    return std::move(b.entries);
  }();
  return fields;
}

template <class T>
struct FieldCodec<
    T, std::enable_if_t<std::is_class_v<T> &&
                        std::is_invocable_v<decltype(&T::DescribeRecord), RecordBuilder<T>&>>> {
  static constexpr const char* kKind = "record";
  static void Read(T& v, const Json& j, const std::string& at, LoadContext& ctx) {
    Expect(j.is_object(), at, "an object of the record's fields", j);
    for (auto it = j.begin(); it != j.end(); ++it) {
      const typename RecordBuilder<T>::Entry* entry = nullptr;
      for (const auto& e : RecordFields<T>())
        if (e.name == it.key()) entry = &e;
      if (!entry) throw LoadError(at + "/" + it.key(), "unknown field '" + it.key() + "'");
      entry->read(v, it.value(), at + "/" + it.key(), ctx);
    }
  }
  static Json Write(const T& v) {
    Json j = Json::object();
    for (const auto& e : RecordFields<T>())
      j[e.name] = e.write(v);
    return j;
  }
  static void Copy(T& d, const T& s, const CopyMap& m) {
    for (const auto& e : RecordFields<T>())
      e.copy(d, s, m);
  }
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

struct FieldInfo {
  std::string name;
  std::string kind;
  bool sceneSet = true;   // false: the behaviour's own state, shown but never read from a file
  bool required = false;  // a reference the behaviour cannot run without: a file must set it
  // For an inspector.
  std::string label;
  std::string help;
  std::string group;
  bool hasRange = false;
  float min = 0, max = 0;

  std::function<void(Behaviour&, const Json&, const std::string&, LoadContext&)> read;
  std::function<Json(const Behaviour&)> write;
  std::function<void(Behaviour&, const Behaviour&, const CopyMap&)> copy;
};

struct OperationInfo {
  std::string name;
  std::function<void(Behaviour&)> call;
};

struct BehaviourType {
  std::string name;
  std::function<std::unique_ptr<Behaviour>()> create;
  uint32_t moments = 0;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  // Checks that span fields, run once the whole file is read: false refuses the file with the
  // field (empty: the behaviour) and the reason.
  std::function<bool(const Behaviour&, std::string& field, std::string& reason)> validate;
  // Runs once its fields are set, when read from a file or copied, whether or not its object
  // is active: a behaviour first switched on during play makes its storage here, not then.
  std::function<void(Behaviour&)> prepare;

  const FieldInfo* FindField(std::string_view n) const {
    for (const auto& f : fields)
      if (f.name == n) return &f;
    return nullptr;
  }
  const OperationInfo* FindOperation(std::string_view n) const {
    for (const auto& o : operations)
      if (o.name == n) return &o;
    return nullptr;
  }
};

// Returned by Field so the declaration can carry inspector notes.
class FieldNotes {
 public:
  explicit FieldNotes(BehaviourType& type, size_t index) : type_(&type), index_(index) {}
  FieldNotes& Label(std::string s) {
    Info().label = std::move(s);
    return *this;
  }
  FieldNotes& Help(std::string s) {
    Info().help = std::move(s);
    return *this;
  }
  FieldNotes& Group(std::string s) {
    Info().group = std::move(s);
    return *this;
  }
  FieldNotes& Required() {
    Info().required = true;
    return *this;
  }
  FieldNotes& Range(float lo, float hi) {
    Info().hasRange = true;
    Info().min = lo;
    Info().max = hi;
    return *this;
  }

 private:
  FieldInfo& Info() { return type_->fields[index_]; }
  BehaviourType* type_;
  size_t index_;
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(BehaviourType& type) : type_(type) {}

  // C is T or one of its bases (fields declared by a shared base class).
  template <class V, class C>
  requires std::is_base_of_v<C, T> FieldNotes Field(std::string name, V C::*member) {
    return Add(std::move(name), member, true);
  }
  template <class V, class C>
  requires std::is_base_of_v<C, T> FieldNotes State(std::string name, V C::*member) {
    return Add(std::move(name), member, false);
  }
  void Operation(std::string name, void (T::*fn)()) {
    type_.operations.push_back(
        {std::move(name), [fn](Behaviour& b) { (static_cast<T&>(b).*fn)(); }});
  }

 private:
  template <class V, class C>
  FieldNotes Add(std::string name, V C::*member, bool sceneSet) {
    using Codec = FieldCodec<V>;
    FieldInfo f;
    f.name = std::move(name);
    f.kind = Codec::kKind;
    f.sceneSet = sceneSet;
    f.read = [member](Behaviour& b, const Json& j, const std::string& at, LoadContext& ctx) {
      Codec::Read(static_cast<T&>(b).*member, j, at, ctx);
    };
    f.write = [member](const Behaviour& b) {
      return Codec::Write(static_cast<const T&>(b).*member);
    };
    f.copy = [member](Behaviour& d, const Behaviour& s, const CopyMap& m) {
      Codec::Copy(static_cast<T&>(d).*member, static_cast<const T&>(s).*member, m);
    };
    type_.fields.push_back(std::move(f));
    return FieldNotes(type_, type_.fields.size() - 1);
  }
  BehaviourType& type_;
};

// Every behaviour type the host can make from a file, by name.
class TypeRegistry {
 public:
  static TypeRegistry& Global();

  template <class T>
  void Register() {
    if (Find(T::kTypeName)) return;
    auto type = std::make_unique<BehaviourType>();
    type->name = std::string(T::kTypeName);
    type->create = [] { return std::unique_ptr<Behaviour>(std::make_unique<T>()); };
    type->moments = MomentsOf<T>();
    TypeBuilder<T> builder(*type);
    if constexpr (requires { T::Describe(builder); }) T::Describe(builder);
    if constexpr (requires(const T& t, std::string& f, std::string& r) { T::Validate(t, f, r); })
      type->validate = [](const Behaviour& b, std::string& field, std::string& reason) {
        return T::Validate(static_cast<const T&>(b), field, reason);
      };
    if constexpr (requires(T & t) { T::Prepare(t); })
      type->prepare = [](Behaviour& b) { T::Prepare(static_cast<T&>(b)); };
    types_.push_back(std::move(type));
  }
  const BehaviourType* Find(std::string_view name) const;
  const std::vector<std::unique_ptr<BehaviourType>>& Types() const { return types_; }

 private:
  std::vector<std::unique_ptr<BehaviourType>> types_;
};

// Makes a behaviour of a registered type on an object (moments as the scene decides).
Behaviour& AddBehaviourOfType(SceneObject& object, const BehaviourType& type);
// The registered type of a behaviour, or nullptr for one added by code with an unknown name.
const BehaviourType* TypeOf(const Behaviour& b);

}  // namespace host
