#pragma once
// One scene's objects and the bookkeeping of their behaviours' moments. The host's frame
// (platform/frame) calls the Run* steps in its fixed order; this class keeps the lists those steps
// walk and applies activation, creation and end-of-frame destruction.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/scene_object.h"
#include "platform/core/services.h"
#include "platform/core/time.h"

namespace platform {

class TypeRegistry;

// The name of an object made without one.
inline constexpr std::string_view kDefaultObjectName = "New Object";

// Hears a list kind's behaviours join (enabled on an active object) and leave: the culling grid
// over renderers.
class ListWatcher {
 public:
  virtual ~ListWatcher() = default;
  virtual void Joined(Behaviour& b) = 0;
  virtual void Left(Behaviour& b) = 0;
};

class Scene {
 public:
  // Handles come from `handles` (its host's table, shared with the host's other scenes), or,
  // given none, from a table of the scene's own.
  explicit Scene(std::string name = "", Services* services = nullptr,
                 SharedHandleTable handles = {});
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return name_; }
  int32_t BuildIndex() const { return buildIndex_; }
  void SetBuildIndex(int32_t i) { buildIndex_ = i; }
  Services& GetServices() const { return *services_; }
  const SharedHandleTable& Handles() const { return handles_; }
  const FrameClock& Clock() const { return *clock_; }
  void SetClock(const FrameClock* clock) { clock_ = clock ? clock : &defaultClock_; }
  // The behaviour types copies into this scene are made with and its state dump reads fields by,
  // owned by the host or a test; the loader that reads a file into the scene sets its own. None:
  // no behaviour here has known fields.
  const TypeRegistry* Types() const { return types_; }
  void SetTypes(const TypeRegistry* types) { types_ = types; }

  // Objects start active; under an inactive parent they are inactive in the scene.
  SceneObject& CreateObject(std::string name = std::string(kDefaultObjectName),
                            SceneObject* parent = nullptr);

  template <class T>
  T& AddBehaviour(SceneObject& object) {
    auto b = std::make_unique<T>();
    T& ref = *b;
    AddBehaviour(object, std::move(b), T::kTypeName, MomentsOf<T>());
    return ref;
  }
  Behaviour& AddBehaviour(SceneObject& object, std::unique_ptr<Behaviour> b,
                          std::string_view typeName, uint32_t moments);

  // Destruction happens at the end of the frame; until then the object is still there.
  void Destroy(SceneObject& object);

  // While moments are held (loading a scene, building a copy), objects and behaviours are made
  // and fields set without any moment; Release then creates every behaviour of the subtree that
  // is active in the scene, and only then enables them, so all are created before any is enabled
  // or first active.
  void HoldMoments() { ++hold_; }
  void ReleaseMoments(SceneObject* root = nullptr);
  bool MomentsHeld() const { return hold_ > 0; }
  // Sizes the frame and kind lists for every behaviour the scene owns, so switching them on
  // later does not allocate. Done when a scene is read; again by whoever adds many objects
  // while it starts (a pool sizing itself to the level).
  void ReserveListRoom();

  // The frame's steps.
  void RunFirstActives();
  void RunPhysicsStep();
  void RunFrameStep();
  void EndOfFrame();
  // Destroys everything now, with the disable and destroy moments.
  void Unload();

  // What the scene's bookkeeping has done, for tests of how it scales: siblings moved to close
  // the holes destroyed children leave, slots of the behaviour lists walked to close theirs.
  struct WorkCounts {
    uint64_t siblingsMoved = 0;
    uint64_t listSlotsCompacted = 0;
  };
  WorkCounts work;

  const std::vector<SceneObject*>& Roots() const { return roots_; }
  size_t ObjectCount() const { return owned_.size(); }
  SceneObject* FindObject(std::string_view path) const;

  // The first behaviour of a kind on an active object, in scene order (depth first).
  template <class T>
  T* FindFirst() const {
    T* found = nullptr;
    ForEachActive([&](SceneObject& o) {
      if (!found) found = o.GetBehaviour<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  void FindAll(std::vector<T*>& out) const {
    ForEachActive([&](SceneObject& o) {
      o.GetBehaviours<T>(out);
      return true;
    });
  }
  // Visits every object (active or not) in scene order; fn returns false to stop. A template,
  // so a visit from the pointer's ray test allocates nothing.
  template <class Fn>
  void ForEachObject(Fn&& fn) const {
    for (SceneObject* r : roots_)
      if (!VisitAll(*r, fn)) return;
  }

  // Called when an object's own flag changes while moments are not held (for the trace).
  std::function<void(SceneObject&, bool)> onActiveChanged;

  size_t FrameListSize() const { return frameList_.size(); }

  // The live behaviours (enabled, on an active object) of a list kind, in no set order, with
  // nullptr holes where one left during this frame.
  const std::vector<Behaviour*>& Listed(SceneList list) const {
    return listed_[static_cast<size_t>(list)].live;
  }
  // The same without holes, in scene order; sorted again only after the list or the hierarchy
  // changed.
  const std::vector<Behaviour*>& ListedInSceneOrder(SceneList list) const;
  // A list kind's watcher, owned by the scene (a cache of the list, hence const), told of every
  // join and leave from then on; it goes before the objects when the scene unloads. A behaviour
  // that changes what its watcher keeps of it (a renderer's mesh) tells the watcher itself.
  ListWatcher* ListWatcherOf(SceneList list) const {
    return watchers_[static_cast<size_t>(list)].get();
  }
  void SetListWatcher(SceneList list, std::unique_ptr<ListWatcher> w) const {
    watchers_[static_cast<size_t>(list)] = std::move(w);
  }
  // Whether a comes before b in scene order (depth first, parents before children).
  bool InSceneOrder(const SceneObject& a, const SceneObject& b) const;

 private:
  friend class SceneObject;
  friend class Behaviour;
  friend class Node;
  // After re-parenting: the object moves into or out of the roots the scene walks, and its
  // active state follows its new parent's.
  void Reparented(SceneObject& o, bool wasRoot);
  void SetActive(SceneObject& o, bool active);
  void ApplyActiveInScene(SceneObject& o, bool now);
  void SetEnabled(Behaviour& b, bool enabled);
  static void SetActiveFlags(SceneObject& o, bool active);
  void CreateThenEnable(SceneObject* root);  // nullptr: every root
  void CreatePass(SceneObject& o);
  void EnablePass(SceneObject& o);
  void DisablePass(SceneObject& o);
  void CreateBehaviour(Behaviour& b);
  void Enable(Behaviour& b);
  void Disable(Behaviour& b);
  // inRoots false: a root already taken off the list of roots.
  void DestroyNow(SceneObject& o, bool inRoots = true);
  void FreeTree(SceneObject& o);
  void MarkPendingDestroy(SceneObject& o);
  void Compact();
  // The end of the frame's destruction, without compacting the lists.
  void DestroyQueued();
  template <class Fn>
  void ForEachActive(Fn&& fn) const {
    for (SceneObject* r : roots_)
      if (!VisitActive(*r, fn)) return;
  }
  template <class Fn>
  static bool VisitActive(SceneObject& o, Fn& fn) {
    if (!o.activeInScene_ || o.pendingDestroy_) return true;
    if (!fn(o)) return false;
    for (Node* c : o.node_.Children())
      if (!VisitActive(c->GetObject(), fn)) return false;
    return true;
  }
  template <class Fn>
  static bool VisitAll(SceneObject& o, Fn& fn) {
    if (!fn(o)) return false;
    for (Node* c : o.node_.Children())
      if (!VisitAll(c->GetObject(), fn)) return false;
    return true;
  }

  std::string name_;
  int32_t buildIndex_ = -1;
  Services ownServices_;
  Services* services_;
  SharedHandleTable handles_;
  FrameClock defaultClock_;
  const FrameClock* clock_ = &defaultClock_;
  const TypeRegistry* types_ = nullptr;
  int hold_ = 0;
  int createDepth_ = 0;                  // create passes running, one inside another
  std::vector<Handle> deferredEnables_;  // subtrees made meanwhile, enabled after the outermost

  std::vector<std::unique_ptr<SceneObject>> owned_;
  std::vector<SceneObject*> roots_;
  std::vector<Behaviour*> frameList_;
  std::vector<Behaviour*> physicsList_;
  struct ListedKind {
    std::vector<Behaviour*> live;
    std::vector<Behaviour*> ordered;
    bool orderStale = true;
  };
  mutable std::array<ListedKind, kSceneListCount> listed_;
  mutable std::array<std::unique_ptr<ListWatcher>, kSceneListCount> watchers_;
  uint64_t nextSerial_ = 1;
  void Unlist(Behaviour& b);
  void ListsChangedOrder();
  bool listsDirty_ = false;
  std::vector<Handle> firstActiveQueue_;
  std::vector<Handle> destroyQueue_;
  bool unloading_ = false;
};

}  // namespace platform
