#pragma once
// A reference that survives its target: reads as nullptr once the object or behaviour is gone.
#include <type_traits>

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"

namespace host {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }

  void Reset(T* target = nullptr) {
    if (!target) {
      handle_ = {};
    } else if constexpr (std::is_base_of_v<Behaviour, T>) {
      handle_ = static_cast<const Behaviour*>(target)->GetHandle();
    } else {
      handle_ = target->GetHandle();
    }
  }
  Ref& operator=(T* target) {
    Reset(target);
    return *this;
  }

  T* Get() const {
    if constexpr (std::is_base_of_v<Behaviour, T>) {
      auto* b =
          static_cast<Behaviour*>(HandleTable::Get().Resolve(handle_, HandleKind::kBehaviour));
      // Made from a T*, so the static cast is exact.
      return static_cast<T*>(b);
    } else {
      static_assert(std::is_same_v<T, SceneObject>);
      return static_cast<SceneObject*>(HandleTable::Get().Resolve(handle_, HandleKind::kObject));
    }
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  Handle GetHandle() const { return handle_; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.handle_ == b.handle_; }

 private:
  Handle handle_;
};

using ObjectRef = Ref<SceneObject>;

}  // namespace host
