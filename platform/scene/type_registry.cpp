/*
 * Finds registered types by name and makes behaviours from them through their stored factories.
 */
#include "platform/scene/type_registry.h"

#include "platform/core/scene.h"

namespace platform {

const BehaviourType* TypeRegistry::Find(std::string_view name) const {
  // Register skips a name already present, so at most one entry matches.
  for (const auto& t : types_)
    if (t->name == name) return t.get();
  return nullptr;
}

Behaviour& AddBehaviourOfType(SceneObject& object, const BehaviourType& type) {
  return object.GetScene().AddBehaviour(object, type.create(), type.name, type.moments);
}

const BehaviourType* TypeOf(const Behaviour& b) {
  const TypeRegistry* types = b.GetScene().Types();
  // The match is by name alone, not by C++ class.
  return types ? types->Find(b.TypeName()) : nullptr;
}

}  // namespace platform
