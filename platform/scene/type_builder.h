#pragma once
// What a behaviour type's Describe is given (platform/scene/describe.h): it fills the type's
// fields and operations, each field with the codec of its C++ type.
#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/core/behaviour.h"
#include "platform/io/json_util.h"
#include "platform/scene/behaviour_type.h"
#include "platform/scene/copy_map.h"
#include "platform/scene/field_codec.h"
#include "platform/scene/load_context.h"
#include "platform/scene/record_builder.h"

namespace platform {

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

}  // namespace platform
