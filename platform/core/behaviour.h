#pragma once
// A behaviour is the game's unit of code on a scene object. The host calls it at fixed moments;
// a moment a behaviour type does not override costs nothing, because only overriding types are
// put on that moment's list (see MomentsOf).
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "platform/core/handle.h"

namespace platform {

class SceneObject;
class Scene;
class Node;
class Collider;
class Services;
Services& ServicesOf(const Behaviour& b);

enum MomentBits : uint32_t {
  kMomentFrame = 1u << 0,
  kMomentPhysicsStep = 1u << 1,
  kMomentTriggerEnter = 1u << 2,
};

// The lists a scene keeps of its live behaviours of a kind, for the frame's drawing to walk
// instead of the whole scene. A behaviour type joins one by calling ListIn in its constructor.
enum class SceneList : uint8_t { kNone, kRenderers, kEmitters, kWidgets };
inline constexpr size_t kSceneListCount = 4;

class Behaviour {
 public:
  Behaviour() = default;
  virtual ~Behaviour() = default;
  Behaviour(const Behaviour&) = delete;
  Behaviour& operator=(const Behaviour&) = delete;

  // The moments, in the order a behaviour first meets them.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnFirstActive() {}
  virtual void OnPhysicsStep() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnFrame() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  SceneObject& GetObject() const { return *object_; }
  Node& GetNode() const;
  Scene& GetScene() const;
  Handle GetHandle() const { return handle_; }
  std::string_view TypeName() const { return typeName_; }
  // The MomentBits its type overrides (the physics world delivers trigger entries only to those
  // that take them).
  uint32_t Moments() const { return moments_; }
  SceneList ListedIn() const { return list_; }
  // Grows with each behaviour added to the scene: an order that does not depend on addresses.
  uint64_t Serial() const { return serial_; }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and on an object active in the scene: the state in which moments are delivered.
  bool ActiveAndEnabled() const { return live_; }
  bool Created() const { return created_; }
  // Grows each time the object leaves the active state or is destroyed; sequences begun before
  // compare it to know they must stop.
  uint32_t DeactivationCount() const { return deactivations_; }

  // Frame time of the running frame, in seconds (the fixed step inside physics steps).
  float FrameTime() const;
  // A host service (scheduler, tweens, settings, ...), as the scene's host provides it.
  template <class S>
  S& Service() const;

 protected:
  void ListIn(SceneList list) { list_ = list; }

 private:
  friend class Scene;
  SceneObject* object_ = nullptr;
  Handle handle_;
  std::string_view typeName_;
  uint32_t moments_ = 0;
  uint32_t deactivations_ = 0;
  int32_t frameIndex_ = -1;
  int32_t physicsIndex_ = -1;
  int32_t listIndex_ = -1;
  SceneList list_ = SceneList::kNone;
  uint64_t serial_ = 0;
  bool enabled_ = true;
  bool created_ = false;
  bool live_ = false;
  bool firstActiveDone_ = false;
  bool firstActiveQueued_ = false;
  bool destroyed_ = false;
};

}  // namespace platform

#include "platform/core/services.h"

namespace platform {

template <class S>
S& Behaviour::Service() const {
  return ServicesOf(*this).Get<S>();
}

// Which per-frame moments T overrides, found at compile time from the member pointer's class.
template <class T>
constexpr uint32_t MomentsOf() {
  static_assert(std::is_base_of_v<Behaviour, T>);
  uint32_t m = 0;
  if constexpr (!std::is_same_v<decltype(&T::OnFrame), void (Behaviour::*)()>) m |= kMomentFrame;
  if constexpr (!std::is_same_v<decltype(&T::OnPhysicsStep), void (Behaviour::*)()>)
    m |= kMomentPhysicsStep;
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), void (Behaviour::*)(Collider&)>)
    m |= kMomentTriggerEnter;
  return m;
}

}  // namespace platform
