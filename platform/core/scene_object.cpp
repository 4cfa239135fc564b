/*
 * Activity changes are handed to the owning scene, while parent and path are worked out from the
 * node tree on each call, so renaming or reparenting needs no update here.
 */
#include "platform/core/scene_object.h"

#include "platform/core/scene.h"

namespace platform {

SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), node_(*this) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool active) {
  scene_->SetActive(*this, active);
}

SceneObject* SceneObject::Parent() const {
  return node_.Parent() ? &node_.Parent()->GetObject() : nullptr;
}

std::string SceneObject::Path() const {
  std::string path = name_;
  // Prepends one name per level: Lamp under Room under House grows from "Lamp" to "Room/Lamp" to
  // "House/Room/Lamp".
  for (const SceneObject* p = Parent(); p; p = p->Parent())
    path = p->name_ + "/" + path;
  return path;
}

// Needs the exact type name; the first match in list order wins, and null means none.
Behaviour* SceneObject::GetBehaviourByType(std::string_view typeName) const {
  for (const auto& b : behaviours_)
    if (b->TypeName() == typeName) return b.get();
  return nullptr;
}

}  // namespace platform
