#pragma once
// A reference that survives its target: reads as nullptr once the object or behaviour is gone.
// It keeps the table of the scene its target was in and resolves through that, so a reference
// made in one host never finds another host's object.
#include <type_traits>

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"

namespace platform {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }

  void Reset(T* target = nullptr) {
    Handle h;
    const Scene* scene = nullptr;
    if (target) {
      if constexpr (std::is_base_of_v<Behaviour, T>) {
        const Behaviour* b = target;
        h = b->GetHandle();
        // A behaviour on no object has no handle, and no scene to ask.
        if (h) scene = &b->GetScene();
      } else {
        h = target->GetHandle();
        if (h) scene = &target->GetScene();
      }
    }
    index_ = h.index;
    generation_ = h.generation;
    if (scene)
      table_ = scene->Handles();
    else
      table_ = {};
  }
  Ref& operator=(T* target) {
    Reset(target);
    return *this;
  }

  T* Get() const {
    if (!table_) return nullptr;
    if constexpr (std::is_base_of_v<Behaviour, T>) {
      auto* b = static_cast<Behaviour*>(table_->Find(index_, generation_, HandleKind::kBehaviour));
      // Made from a T*, so the static cast is exact.
      return static_cast<T*>(b);
    } else {
      static_assert(std::is_same_v<T, SceneObject>);
      return static_cast<SceneObject*>(table_->Find(index_, generation_, HandleKind::kObject));
    }
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  Handle GetHandle() const { return {index_, generation_, table_ ? table_->Number() : 0}; }
  friend bool operator==(const Ref& a, const Ref& b) {
    return a.index_ == b.index_ && a.generation_ == b.generation_ && a.table_ == b.table_;
  }

 private:
  // The handle without its table's number: the table itself is kept beside it.
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
  SharedHandleTable table_;
};

using ObjectRef = Ref<SceneObject>;

}  // namespace platform
