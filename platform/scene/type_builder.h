#pragma once
// What a behaviour type's Describe is given (platform/scene/describe.h): it fills the type's
// fields and operations, each field with the codec of its C++ type. It needs no JSON: the codecs
// that read and write it are compiled in their own files.
#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/core/behaviour.h"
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
    FieldInfo f;
    f.name = std::move(name);
    f.codec = &FieldCodec<V>::Ops();
    f.kind = f.codec->kind;
    f.sceneSet = sceneSet;
    f.place = [member](Behaviour& b) -> void* { return &(static_cast<T&>(b).*member); };
    type_.fields.push_back(std::move(f));
    return FieldNotes(type_, type_.fields.size() - 1);
  }
  BehaviourType& type_;
};

}  // namespace platform
