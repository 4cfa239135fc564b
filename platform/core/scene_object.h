/*
 * Models one object of a scene: a name, a tag, a place in the node tree and the behaviours it
 * owns. Look-ups search the behaviour list by type and follow the node to parents or children,
 * without caching. The scene is a friend and can work on the private state directly; other callers
 * change activity through SetActive, which passes the request to the scene.
 */
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/node.h"

namespace platform {

class Scene;

class SceneObject {
 public:
  SceneObject(Scene& scene, std::string name);
  ~SceneObject();
  // Copying is barred because the behaviours have a single owner and node_ is built with a
  // reference to this very object.
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  // Its own flag, and the effective one (own flag and every parent's).
  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInScene() const { return activeInScene_; }
  void SetActive(bool active);

  Node& GetNode() { return node_; }
  const Node& GetNode() const { return node_; }
  Scene& GetScene() const { return *scene_; }
  Handle GetHandle() const { return handle_; }
  SceneObject* Parent() const;
  bool PendingDestroy() const { return pendingDestroy_; }
  // The names from the root down, joined by '/'.
  std::string Path() const;

  const std::vector<std::unique_ptr<Behaviour>>& Behaviours() const { return behaviours_; }

  // The dynamic_cast lets T be a base class or interface as well as the exact type. The result
  // stays owned by this object.
  template <class T>
  T* GetBehaviour() const {
    for (const auto& b : behaviours_)
      if (auto* t = dynamic_cast<T*>(b.get())) return t;
    return nullptr;
  }
  // Appends without clearing `out`, so the matches of several objects can be gathered in one
  // vector.
  template <class T>
  void GetBehaviours(std::vector<T*>& out) const {
    for (const auto& b : behaviours_)
      if (auto* t = dynamic_cast<T*>(b.get())) out.push_back(t);
  }
  // This object first, then its parents upwards.
  template <class T>
  T* GetBehaviourInParent() const {
    for (const SceneObject* o = this; o; o = o->Parent())
      if (T* t = o->GetBehaviour<T>()) return t;
    return nullptr;
  }
  // This object first, then its descendants depth first.
  template <class T>
  T* GetBehaviourInChildren() const {
    // Inactive objects are searched too. A match deep below the first child is found before one on
    // the second child itself.
    if (T* t = GetBehaviour<T>()) return t;
    for (Node* c : node_.Children())
      if (T* t = c->GetObject().GetBehaviourInChildren<T>()) return t;
    return nullptr;
  }
  Behaviour* GetBehaviourByType(std::string_view typeName) const;

 private:
  friend class Scene;
  Scene* scene_;
  Handle handle_;
  size_t ownedIndex_ = 0;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  // Starts false although activeSelf_ starts true: a new object does not yet count as active in
  // its scene.
  bool activeInScene_ = false;
  bool pendingDestroy_ = false;
  Node node_;
  std::vector<std::unique_ptr<Behaviour>> behaviours_;
};

}  // namespace platform
