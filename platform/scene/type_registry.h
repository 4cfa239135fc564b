#pragma once
// The behaviour types a program can make from a file, by name. The host owns one, filled by the
// app before the first scene loads; a scene knows the registry it was read with, for the copies
// made in it and its state dump.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/scene_object.h"
#include "platform/scene/behaviour_type.h"
#include "platform/scene/type_builder.h"

namespace platform {

class TypeRegistry {
 public:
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
// The type of a behaviour in its scene's registry, or nullptr: a behaviour added by code under a
// name the registry lacks, or in a scene that knows no registry.
const BehaviourType* TypeOf(const Behaviour& b);

}  // namespace platform
