/*
 * Issues and withdraws generation-checked slots, reusing the most recently freed one first. A
 * slot's generation grows both on issue and on release: its first handle has 1, release makes it
 * 2, and the next handle gets 3, so the old one no longer matches.
 */
#include "platform/core/handle.h"

#include <atomic>

namespace platform {

HandleTable::HandleTable() {
  static std::atomic<uint32_t> made{0};
  number_ = ++made;
}

SharedHandleTable HandleTable::Make() {
  return SharedHandleTable(new HandleTable());
}

Handle HandleTable::Issue(void* target, HandleKind kind) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.push_back({});
  }
  Slot& s = slots_[index];
  s.target = target;
  s.kind = kind;
  if (++s.generation == 0) s.generation = 1;
  ++live_;
  return {index, s.generation, number_};
}

// Stale, foreign and default handles are ignored, so a second release cannot free the slot twice.
void HandleTable::Release(Handle h) {
  if (h.table != number_ || h.index >= slots_.size() || slots_[h.index].generation != h.generation)
    return;
  Slot& s = slots_[h.index];
  s.target = nullptr;
  s.kind = HandleKind::kNone;
  // Bump now so that stale handles fail even before the slot is reused.
  if (++s.generation == 0) s.generation = 1;
  free_.push_back(h.index);
  --live_;
  ++releases_;
}

}  // namespace platform
