/*
 * Hands out ready-made scene objects from per-slot lists and takes them back simply by their being
 * switched off: an object that is not active in the scene counts as free. OnCreate fills the lists
 * from the scene's amounts, and OnFirstActive then tops up the tree slots once the level's trees
 * can be counted. The request methods scan for the first free copy and, when there is none and
 * isNotEnough is set, make one more and keep it in the list. An effect is switched off again by a
 * timed sequence, while other objects stay in use until something else switches them off.
 */
#include "game/pool/object_pool.h"

#include "game/world/blend_tree_controller.h"
#include "game/world/leaf_move.h"
#include "game/world/leaf_spawner.h"
#include "game/world/tree_controller.h"
#include "platform/core/scene.h"
#include "platform/log/log.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/type_builder.h"

namespace game {

void ObjectPool::Describe(platform::TypeBuilder<ObjectPool>& t) {
  t.Field("objects", &ObjectPool::objects).Help("One template per slot.");
  t.State("lists", &ObjectPool::lists);
  t.Field("amountPool", &ObjectPool::amountPool).Help("How many to make per slot when created.");
  t.State("isNotEnough", &ObjectPool::isNotEnough);
  t.Field("leafSpawnerPrefab", &ObjectPool::leafSpawnerPrefab);
  t.State("leafSpawners", &ObjectPool::leafSpawners);
  t.Field("leafSpawnerCount", &ObjectPool::leafSpawnerCount);
  t.Field("leafMovePrefab", &ObjectPool::leafMovePrefab);
  t.State("leafList", &ObjectPool::leafList);
  t.Field("leafMoveCount", &ObjectPool::leafMoveCount);
}

platform::Ref<ObjectPool> ObjectPool::SharedInstance;

namespace {

// A reference whose object is gone gives null and counts as not free, so dead entries are skipped
// and stay in the list.
bool Free(const platform::SceneObject* o) {
  return o && !o->ActiveInScene();
}

template <class T>
T* FirstFree(const std::vector<platform::Ref<T>>& list) {
  for (const auto& r : list)
    if (T* t = r.Get(); t && Free(&t->GetObject())) return t;
  return nullptr;
}

}  // namespace

// Holds the rules the rest of the pool relies on without checking again: an amount for each slot,
// a template in each slot, and no negative count. An amountPool longer than objects is accepted,
// and its extra entries are not read.
bool ObjectPool::Validate(const ObjectPool& p, std::string& field, std::string& reason) {
  if (p.amountPool.size() < p.objects.size()) {
    field = "amountPool";
    reason = "amountPool has " + std::to_string(p.amountPool.size()) + " entries for " +
             std::to_string(p.objects.size()) + " templates in objects: one amount per slot";
    return false;
  }
  for (size_t i = 0; i < p.objects.size(); ++i) {
    if (!p.objects[i]) {
      field = "objects/" + std::to_string(i);
      reason = "slot " + std::to_string(i) + " has no template";
      return false;
    }
    if (p.amountPool[i] < 0) {
      field = "amountPool/" + std::to_string(i);
      reason = "a slot's amount cannot be negative";
      return false;
    }
  }
  for (auto [name, count, set] :
       {std::tuple{"leafSpawnerCount", p.leafSpawnerCount, static_cast<bool>(p.leafSpawnerPrefab)},
        std::tuple{"leafMoveCount", p.leafMoveCount, static_cast<bool>(p.leafMovePrefab)}}) {
    // A leafMoveCount of 12 without a template is refused, while a count of 0 without one passes;
    // GetPooledLeafMove then answers null.
    if (count < 0 || (count > 0 && !set)) {
      field = name;
      reason = count < 0 ? "a count cannot be negative" : "a count above 0 needs its template";
      return false;
    }
  }
  return true;
}

platform::SceneObject& ObjectPool::Make(const platform::SceneObject& original, bool underPool,
                                        bool active) {
  platform::Scene& scene = GetScene();
  // Held, so a copy made switched off meets none of its moments until it is first used.
  scene.HoldMoments();
  platform::SceneObject& copy =
      platform::Instantiate(original, scene, underPool ? &GetObject() : nullptr);
  // The switch is set while moments are still held, so the release finds the copy in its final
  // state.
  copy.SetActive(active);
  scene.ReleaseMoments(&copy);
  return copy;
}

void ObjectPool::OnCreate() {
  isNotEnough = true;
  SharedInstance = this;
  lists.clear();
  // lists runs parallel to objects, so one index check against objects, as HasSlot does, covers
  // both.
  lists.resize(objects.size());
  for (size_t i = 0; i < objects.size(); ++i) {
    // The cast needs the non-negative amount Validate demands, as a negative one would become a
    // huge size. The spare 4 lets a few copies be added on demand before the list must reallocate.
    lists[i].reserve(static_cast<size_t>(amountPool[i]) + 4);
    for (int32_t n = 0; n < amountPool[i]; ++n)
      lists[i].push_back(&Make(*objects[i].root, true, false));
  }
  leafSpawners.reserve(static_cast<size_t>(leafSpawnerCount) + 4);
  for (int32_t n = 0; n < leafSpawnerCount; ++n)
    leafSpawners.push_back(Make(*leafSpawnerPrefab.root, true, false).GetBehaviour<LeafSpawner>());
  leafList.reserve(static_cast<size_t>(leafMoveCount) + 8);
  for (int32_t n = 0; n < leafMoveCount; ++n)
    leafList.push_back(Make(*leafMovePrefab.root, true, false).GetBehaviour<LeafMove>());
}

void ObjectPool::OnFirstActive() {
  // A change of the world shows an effect on every tree in view, and a level may hold many more
  // trees than the amounts the scene asks for: the tree slots get one copy per tree now, while
  // the level is read, rather than a copy each while the character runs. By then every
  // behaviour of the scene is created, the trees among them.
  const platform::Scene& scene = GetScene();
  std::vector<TreeController*> trees;
  std::vector<BlendTreeController*> blendTrees;
  scene.FindAll(trees);
  scene.FindAll(blendTrees);
  // Both tree slots are filled up to this number, whatever mix of the two tree types the level
  // has. With 30 trees and 10 blend trees, need is 40, so a slot that OnCreate gave 15 copies gets
  // 25 more; a slot already holding 40 or more is left alone.
  const size_t need = trees.size() + blendTrees.size();
  size_t pooled = 0;
  for (int32_t slot : {kTreeWither, kTreeHeal}) {
    // A scene may define fewer slots than the enum names: with three templates, slot 0 is topped
    // up and slot 3 is passed over.
    if (static_cast<size_t>(slot) >= objects.size()) continue;
    auto& list = lists[static_cast<size_t>(slot)];
    list.reserve(need + 4);
    while (list.size() < need)
      list.push_back(&Make(*objects[static_cast<size_t>(slot)].root, true, false));
  }
  // Summed after the top-up, so the scheduler's reservation below includes the copies just made.
  for (const auto& list : lists)
    pooled += list.size();
  GetScene().ReserveListRoom();
  // Each effect handed out waits in a sequence until it is put away.
  Service<platform::Scheduler>().Reserve(pooled + leafSpawners.size() + leafList.size() + 256);
}

bool ObjectPool::HasSlot(int32_t index, const char* request) {
  if (index >= 0 && static_cast<size_t>(index) < objects.size()) return true;
  // The size is cast to int before 1 is taken off, so an empty pool reports a last slot of -1
  // instead of a wrapped unsigned number.
  if (auto* log = GetScene().GetServices().Find<platform::Log>())
    log->Warning(std::string("ObjectPool ") + GetObject().Path() + ": " + request +
                 " asked for slot " + std::to_string(index) + ", but the pool has slots 0 to " +
                 std::to_string(static_cast<int>(objects.size()) - 1) + "; nothing handed out");
  return false;
}

// A reused object is returned still switched off and must be switched on by the caller, or the
// next request will find it free again. One made on demand is returned already on, at the place
// its template gave it.
platform::SceneObject* ObjectPool::GetPooledObject(int32_t _index) {
  if (!HasSlot(_index, "GetPooledObject")) return nullptr;
  auto& list = lists[_index];
  for (const auto& r : list) {
    platform::SceneObject* o = r.Get();
    if (Free(o)) {
      o->GetNode().SetPosition({100, 100, 100});
      return o;
    }
  }
  if (!isNotEnough) return nullptr;
  platform::SceneObject& made = Make(*objects[_index].root, true, true);
  list.push_back(&made);
  return &made;
}

// Starts the timed on and off itself, so the caller only places the effect and never has to give
// it back. _delay is how many seconds it stays on.
platform::SceneObject* ObjectPool::GetPooledEffect(int32_t _index, float _delay) {
  if (!HasSlot(_index, "GetPooledEffect")) return nullptr;
  auto& list = lists[_index];
  platform::SceneObject* found = nullptr;
  for (const auto& r : list)
    if (platform::SceneObject* o = r.Get(); Free(o)) {
      found = o;
      break;
    }
  if (!found) {
    if (!isNotEnough) return nullptr;
    found = &Make(*objects[_index].root, true, false);
    list.push_back(found);
  }
  platform::BeginSequence(*this, OpenCloseObject(found, _delay));
  return found;
}

// A reused spawner comes back switched off under the pool, and a new one switched on at the
// scene's root, so callers cannot count on either parent or state.
LeafSpawner* ObjectPool::GetPooledLeafSpawner() {
  if (LeafSpawner* s = FirstFree(leafSpawners)) return s;
  if (!isNotEnough || !leafSpawnerPrefab) return nullptr;
  LeafSpawner* made = Make(*leafSpawnerPrefab.root, false, true).GetBehaviour<LeafSpawner>();
  leafSpawners.push_back(made);
  return made;
}

LeafMove* ObjectPool::GetPooledLeafMove() {
  if (LeafMove* m = FirstFree(leafList)) return m;
  if (!isNotEnough || !leafMovePrefab) return nullptr;
  LeafMove* made = Make(*leafMovePrefab.root, false, true).GetBehaviour<LeafMove>();
  leafList.push_back(made);
  return made;
}

// The reference is taken by value so that it lives in the sequence across the wait, and it is
// resolved again afterwards because the object may be gone by then. Switching it off is what makes
// it free for the next request.
platform::Sequence ObjectPool::OpenCloseObject(platform::ObjectRef _gameObject, float _delay) {
  if (platform::SceneObject* o = _gameObject.Get()) o->SetActive(true);
  co_await platform::WaitSeconds{_delay};
  if (platform::SceneObject* o = _gameObject.Get()) o->SetActive(false);
}

}  // namespace game
