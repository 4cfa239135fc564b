/*
 * Maps originals to their copies by handle, so references within a copied tree move to the copies,
 * while a reference to something not copied keeps its original target.
 */
#pragma once
#include <cstdint>
#include <unordered_map>

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"

namespace platform {

// Where copied objects and behaviours went, for references inside a copied tree.
struct CopyMap {
  std::unordered_map<uint64_t, SceneObject*> objects;
  std::unordered_map<uint64_t, Behaviour*> behaviours;
  // The index fills the high half and the generation the low: index 2, generation 3 gives
  // 0x200000003.
  static uint64_t Key(Handle h) { return (uint64_t(h.index) << 32) | h.generation; }
  SceneObject* Object(const SceneObject* o) const {
    if (!o) return nullptr;
    auto it = objects.find(Key(o->GetHandle()));
    return it == objects.end() ? const_cast<SceneObject*>(o) : it->second;
  }
  Behaviour* Find(const Behaviour* b) const {
    if (!b) return nullptr;
    auto it = behaviours.find(Key(b->GetHandle()));
    return it == behaviours.end() ? const_cast<Behaviour*>(b) : it->second;
  }
};

}  // namespace platform
