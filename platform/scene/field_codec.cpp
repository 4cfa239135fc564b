/*
 * Reads, writes and copies behaviour fields through constant tables of functions, one table for
 * each C++ type. FieldInfo finds the field's address in a behaviour and passes it untyped to the
 * codec, whose functions cast it back. The plain kinds know their type outright; references,
 * assets, enumerations, lists and records share functions that take the type's own steps from the
 * table in `self.data`. References to objects are filled in later through the load context, so a
 * field must keep its address until those lookups have run.
 */
#include "platform/scene/field_codec.h"

#include <limits>

#include "platform/scene/behaviour_type.h"
#include "platform/scene/json_read.h"
#include "platform/scene/record_builder.h"

namespace platform {

Json CodecOps::Write(const void* v) const {
  return write(*this, v);
}

void FieldInfo::read(Behaviour& b, const Json& j, const std::string& at, LoadContext& ctx) const {
  codec->Read(place(b), j, at, ctx);
}
Json FieldInfo::write(const Behaviour& b) const {
  // The cast is there because `place` takes a mutable behaviour; the codec gets the address as
  // const.
  return codec->Write(place(const_cast<Behaviour&>(b)));
}
void FieldInfo::copy(Behaviour& d, const Behaviour& s, const CopyMap& m) const {
  codec->Copy(place(d), place(const_cast<Behaviour&>(s)), m);
}

// Stops at the first bad element, with the earlier ones already stored in `out`. Callers therefore
// pass a local array and set the field only after this returns.
void ReadFloats(float* out, int n, const Json& j, const std::string& at, const char* what) {
  bool ok = j.is_array() && j.size() == static_cast<size_t>(n);
  for (int i = 0; ok && i < n; ++i)
    ok = JsonToFloat(j[i], out[i]);
  if (!ok)
    throw LoadError(at, std::string("expected ") + what + " of numbers, found " + JsonPreview(j));
}

// Returns -1 for a character that is no hex digit, which ReadColor uses to check the text before
// it computes with the digits.
static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

ColorRGBA ReadColor(const Json& j, const std::string& at) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    // Seven characters are "#" and three pairs, nine add a pair for alpha. The digit check starts
    // at 1 to skip the "#".
    bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#';
    for (size_t i = 1; ok && i < s.size(); ++i)
      ok = HexDigit(s[i]) >= 0;
    if (!ok)
      throw LoadError(at,
                      "expected a colour \"#rrggbb\" or \"#rrggbbaa\", found " + JsonPreview(j));
    // Each pair becomes a fraction of 255: "ff" is 255 / 255 = 1, and "80" is (8 * 16 + 0) / 255,
    // about 0.502. It relies on the digits having been checked, as a -1 would spoil the sum.
    auto byte = [&](size_t i) { return (HexDigit(s[i]) * 16 + HexDigit(s[i + 1])) / 255.0f; };
    return {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
  }
  // The last value is the alpha that remains when the array has only three numbers.
  float f[4] = {0, 0, 0, 1};
  bool ok = j.is_array() && (j.size() == 3 || j.size() == 4);
  for (size_t i = 0; ok && i < j.size(); ++i)
    ok = JsonToFloat(j[i], f[i]) && f[i] >= 0 && f[i] <= 1;
  if (!ok)
    throw LoadError(at,
                    "expected a colour [r, g, b, a] of fractions 0..1, found " + JsonPreview(j));
  return {f[0], f[1], f[2], f[3]};
}

// The plain kinds. Each value is the one C++ type its codec was chosen by.
namespace {

// Nothing checks the cast: the pointer must be to exactly the type whose codec table holds the
// calling function.
template <class V>
V& As(void* v) {
  return *static_cast<V*>(v);
}
template <class V>
const V& As(const void* v) {
  return *static_cast<const V*>(v);
}

void ReadInt(const CodecOps&, void* v, const Json& j, const std::string& at, LoadContext&) {
  Expect(j.is_number_integer(), at, "an integer", j);
  // An unsigned number too big for int64_t wraps in this conversion: 18446744073709551615 becomes
  // -1, which the signed range test would accept. The unsigned value is therefore tested on its
  // own as well.
  auto x = j.get<int64_t>();
  if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max() ||
      (j.is_number_unsigned() && j.get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())))
    throw LoadError(at, "integer out of the 32-bit range: " + JsonPreview(j));
  As<int32_t>(v) = static_cast<int32_t>(x);
}
Json WriteInt(const CodecOps&, const void* v) {
  return As<int32_t>(v);
}

void ReadFloat(const CodecOps&, void* v, const Json& j, const std::string& at, LoadContext&) {
  Expect(JsonToFloat(j, As<float>(v)), at, "a number within the float range", j);
}
Json WriteFloat(const CodecOps&, const void* v) {
  return JsonFloat(As<float>(v));
}

void ReadBool(const CodecOps&, void* v, const Json& j, const std::string& at, LoadContext&) {
  Expect(j.is_boolean(), at, "true or false", j);
  As<bool>(v) = j.get<bool>();
}
Json WriteBool(const CodecOps&, const void* v) {
  return As<bool>(v);
}

void ReadText(const CodecOps&, void* v, const Json& j, const std::string& at, LoadContext&) {
  Expect(j.is_string(), at, "a text", j);
  As<std::string>(v) = j.get<std::string>();
}
Json WriteText(const CodecOps&, const void* v) {
  return As<std::string>(v);
}

void ReadVec3(const CodecOps&, void* v, const Json& j, const std::string& at, LoadContext&) {
  // Read aside, so a bad third number does not leave the field half changed.
  float f[3];
  ReadFloats(f, 3, j, at, "[x, y, z]");
  As<Vec3>(v) = {f[0], f[1], f[2]};
}
Json WriteVec3(const CodecOps&, const void* v) {
  return JsonVec3(As<Vec3>(v));
}

void ReadColour(const CodecOps&, void* v, const Json& j, const std::string& at, LoadContext&) {
  As<ColorRGBA>(v) = ReadColor(j, at);
}
Json WriteColour(const CodecOps&, const void* v) {
  return JsonColor(As<ColorRGBA>(v));
}

void ReadQuat(const CodecOps&, void* v, const Json& j, const std::string& at, LoadContext&) {
  float f[4];
  ReadFloats(f, 4, j, at, "[x, y, z, w]");
  // Scaled to unit length, so [0, 0, 0, 2] is kept as [0, 0, 0, 1] and the dump can differ from
  // the numbers in the file.
  As<Quat>(v) = Quat{f[0], f[1], f[2], f[3]}.Normalized();
}
Json WriteQuat(const CodecOps&, const void* v) {
  return JsonQuat(As<Quat>(v));
}

Json PathOrNull(const SceneObject* o) {
  return o ? Json(o->Path()) : Json(nullptr);
}

void ReadObject(const CodecOps&, void* pv, const Json& j, const std::string& at, LoadContext& ctx) {
  ObjectRef& v = As<ObjectRef>(pv);
  v = nullptr;
  if (j.is_null()) return;
  Expect(j.is_string(), at, "an object path or null", j);
  // The callback holds a reference to the field itself, not a copy. Until it runs the field is
  // null, and the field's owner must neither move nor be destroyed before then.
  ctx.deferObject(j.get<std::string>(), at, [&v](SceneObject& o) { v = &o; });
}
Json WriteObject(const CodecOps&, const void* v) {
  return PathOrNull(As<ObjectRef>(v).Get());
}
// Goes through the map because a plain copy would leave the new object's reference pointing into
// the source tree.
void CopyObject(const CodecOps&, void* d, const void* s, const CopyMap& m) {
  As<ObjectRef>(d) = m.Object(As<ObjectRef>(s).Get());
}

void ReadTemplate(const CodecOps&, void* pv, const Json& j, const std::string& at,
                  LoadContext& ctx) {
  Template& v = As<Template>(pv);
  v = {};
  if (j.is_null()) return;
  Expect(j.is_string(), at, "a template path or null", j);
  // Loaded at once rather than deferred, so TemplateOfOps::Read can look at the root straight
  // after this returns.
  v = ctx.loadTemplate(j.get<std::string>(), at);
}
Json WriteTemplate(const CodecOps&, const void* pv) {
  const Template& v = As<Template>(pv);
  return v.root ? Json(v.path) : Json(nullptr);
}

}  // namespace

const CodecOps& FieldCodec<int32_t>::Ops() {
  // The order is kind, read, write, copy. The table for `self.data` is left out here and in the
  // plain codecs below, as their functions do not look at it. Being static, the table can be
  // returned by reference and pointed to for the whole run.
  static constexpr CodecOps ops{"integer", &ReadInt, &WriteInt, &CopyAsIs<int32_t>};
  return ops;
}
const CodecOps& FieldCodec<float>::Ops() {
  static constexpr CodecOps ops{"number", &ReadFloat, &WriteFloat, &CopyAsIs<float>};
  return ops;
}
const CodecOps& FieldCodec<bool>::Ops() {
  static constexpr CodecOps ops{"boolean", &ReadBool, &WriteBool, &CopyAsIs<bool>};
  return ops;
}
const CodecOps& FieldCodec<std::string>::Ops() {
  static constexpr CodecOps ops{"text", &ReadText, &WriteText, &CopyAsIs<std::string>};
  return ops;
}
const CodecOps& FieldCodec<Vec3>::Ops() {
  static constexpr CodecOps ops{"vector [x, y, z]", &ReadVec3, &WriteVec3, &CopyAsIs<Vec3>};
  return ops;
}
const CodecOps& FieldCodec<ColorRGBA>::Ops() {
  static constexpr CodecOps ops{"colour", &ReadColour, &WriteColour, &CopyAsIs<ColorRGBA>};
  return ops;
}
const CodecOps& FieldCodec<Quat>::Ops() {
  static constexpr CodecOps ops{"rotation [x, y, z, w]", &ReadQuat, &WriteQuat, &CopyAsIs<Quat>};
  return ops;
}
const CodecOps& FieldCodec<ObjectRef>::Ops() {
  static constexpr CodecOps ops{"object path", &ReadObject, &WriteObject, &CopyObject};
  return ops;
}
const CodecOps& FieldCodec<Template>::Ops() {
  static constexpr CodecOps ops{"template path", &ReadTemplate, &WriteTemplate,
                                &CopyAsIs<Template>};
  return ops;
}

// The families: the table behind `self.data` says what the one type needs.

void BehaviourRefOps::Read(const CodecOps& self, void* v, const Json& j, const std::string& at,
                           LoadContext& ctx) {
  const auto* r = static_cast<const BehaviourRefOps*>(self.data);
  r->set(v, nullptr);
  if (j.is_null()) return;
  Expect(j.is_string(), at, "an object path or null", j);
  std::string path = j.get<std::string>();
  // Runs after this call has returned, so the strings are copied into it. `r` and `v` stay bare
  // pointers: the type's table and the field must both still be there.
  ctx.deferObject(path, at, [r, v, at, path](SceneObject& o) {
    Behaviour* t = r->find(o);
    // The object exists but may lack the behaviour, which can only be found out once the object is
    // known; the field then stays null.
    if (!t) throw LoadError(at, "object '" + path + "' has no " + std::string(r->label));
    r->set(v, t);
  });
}
Json BehaviourRefOps::Write(const CodecOps& self, const void* v) {
  Behaviour* t = static_cast<const BehaviourRefOps*>(self.data)->get(v);
  return t ? Json(t->GetObject().Path()) : Json(nullptr);
}
void BehaviourRefOps::Copy(const CodecOps& self, void* d, const void* s, const CopyMap& m) {
  const auto* r = static_cast<const BehaviourRefOps*>(self.data);
  Behaviour* t = r->get(s);
  // The map deals in plain Behaviour pointers, so its answer goes through `cast` before it is
  // stored. A null reference skips both the map and the cast.
  r->set(d, t ? r->cast(m.Find(t)) : nullptr);
}

void TemplateOfOps::Read(const CodecOps& self, void* v, const Json& j, const std::string& at,
                         LoadContext& ctx) {
  // This call and the cast below treat the field as a plain Template, so a typed template field
  // must have one at its very start.
  ReadTemplate(self, v, j, at, ctx);
  const Template& t = As<Template>(v);
  const auto* fit = static_cast<const TemplateOfOps*>(self.data);
  // A null path leaves no root and passes. The field is already set when the check fails, so the
  // throw has to end the load of this value.
  if (t.root && !fit->fits(*t.root))
    throw LoadError(at,
                    "template '" + t.path + "' has no " + std::string(fit->label) + " on its root");
}
Json TemplateOfOps::Write(const CodecOps& self, const void* v) {
  return WriteTemplate(self, v);
}

void AssetOps::Read(const CodecOps& self, void* v, const Json& j, const std::string& at,
                    LoadContext& ctx) {
  const auto* a = static_cast<const AssetOps*>(self.data);
  a->set(v, nullptr);
  if (j.is_null()) return;
  Expect(j.is_string(), at, "a content path or null", j);
  // The field takes only the bare pointer and does not own the asset; another owner must keep it
  // alive once `p` is gone.
  auto p = ctx.loadAsset(j.get<std::string>(), at, std::type_index(a->type()), a->load);
  a->set(v, p.get());
}
Json AssetOps::Write(const CodecOps& self, const void* v) {
  const std::string* path = static_cast<const AssetOps*>(self.data)->path(v);
  return path ? Json(*path) : Json(nullptr);
}

void EnumOps::Read(const CodecOps& self, void* v, const Json& j, const std::string& at,
                   LoadContext&) {
  const auto* e = static_cast<const EnumOps*>(self.data);
  // Takes a listed name or the integer value of one. A number that no name stands for is refused,
  // and so is 2.0, which JSON reads as a float and not an integer. The first match wins.
  for (size_t i = 0; i < e->count; ++i) {
    const Name& n = e->names[i];
    if ((j.is_string() && j.get<std::string>() == n.name) ||
        (j.is_number_integer() && j.get<int64_t>() == n.value)) {
      e->set(v, n.value);
      return;
    }
  }
  std::string names;
  for (size_t i = 0; i < e->count; ++i)
    names += std::string(names.empty() ? "" : ", ") + e->names[i].name;
  throw LoadError(at, "expected one of " + names + ", found " + JsonPreview(j));
}
Json EnumOps::Write(const CodecOps& self, const void* v) {
  const auto* e = static_cast<const EnumOps*>(self.data);
  const int64_t x = e->get(v);
  // If two names share a value, the first listed is written. A value with no name is written as
  // its number.
  for (size_t i = 0; i < e->count; ++i)
    if (e->names[i].value == x) return e->names[i].name;
  return x;
}

void ListOps::Read(const CodecOps& self, void* v, const Json& j, const std::string& at,
                   LoadContext& ctx) {
  const auto* l = static_cast<const ListOps*>(self.data);
  const CodecOps& element = l->element();
  Expect(j.is_array(), at, "a list", j);
  // Sized first: deferred references point into the elements, which must not move.
  l->clear(v);
  // After the clear, the elements are made anew instead of keeping old contents. That matters for
  // records, whose Read sets only the fields the file gives.
  l->resize(v, j.size());
  // The index becomes part of the position in messages: the third element of a list at "/doors" is
  // read at "/doors/2".
  for (size_t i = 0; i < j.size(); ++i)
    element.Read(l->at(v, i), j[i], at + "/" + std::to_string(i), ctx);
}
Json ListOps::Write(const CodecOps& self, const void* v) {
  const auto* l = static_cast<const ListOps*>(self.data);
  const CodecOps& element = l->element();
  Json a = Json::array();
  for (size_t i = 0, n = l->size(v); i < n; ++i)
    a.push_back(element.Write(l->at(v, i)));
  return a;
}
void ListOps::Copy(const CodecOps& self, void* d, const void* s, const CopyMap& m) {
  const auto* l = static_cast<const ListOps*>(self.data);
  const CodecOps& element = l->element();
  const size_t n = l->size(s);
  // Sized before the loop, as At the codecs write into existing elements. Going element by
  // element, not as one vector, lets references inside the elements pass through the map.
  l->resize(d, n);
  for (size_t i = 0; i < n; ++i)
    element.Copy(l->at(d, i), l->at(s, i), m);
}

void RecordOps::Read(const CodecOps& self, void* v, const Json& j, const std::string& at,
                     LoadContext& ctx) {
  const auto& fields = static_cast<const RecordOps*>(self.data)->fields();
  Expect(j.is_object(), at, "an object of the record's fields", j);
  // Walks the file's keys, not the declared fields: a field the file leaves out keeps the value it
  // had, and a misspelt key is refused instead of being passed over.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const RecordField* entry = nullptr;
    for (const auto& e : fields)
      if (e.name == it.key()) entry = &e;
    if (!entry) throw LoadError(at + "/" + it.key(), "unknown field '" + it.key() + "'");
    // Records and lists nest through this call, each adding its part to the position, as in
    // "/doors/2/target".
    entry->codec->Read(entry->place(v), it.value(), at + "/" + it.key(), ctx);
  }
}
Json RecordOps::Write(const CodecOps& self, const void* v) {
  // Starts as an object, so a record without fields is written as {} and not as null. Every
  // declared field is written, also those the file did not set.
  Json j = Json::object();
  for (const auto& e : static_cast<const RecordOps*>(self.data)->fields())
    j[e.name] = e.codec->Write(e.place(const_cast<void*>(v)));
  return j;
}
// Copies field by field so that each codec can redirect its references through the map. Only
// declared fields are copied; other members of the record keep what the destination had.
void RecordOps::Copy(const CodecOps& self, void* d, const void* s, const CopyMap& m) {
  for (const auto& e : static_cast<const RecordOps*>(self.data)->fields())
    e.codec->Copy(e.place(d), e.place(const_cast<void*>(s)), m);
}

}  // namespace platform
