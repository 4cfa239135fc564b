#pragma once
// Handles: an index and a generation into one table of live scene objects and behaviours, so that
// anything holding on across frames (sequences, tweens, the pool, the game's own references)
// reads empty once its target is gone instead of touching freed memory.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class SceneObject;
class Behaviour;

struct Handle {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 is never issued: a default handle is empty

  explicit operator bool() const { return generation != 0; }
  friend bool operator==(Handle a, Handle b) = default;
};

enum class HandleKind : uint8_t { kNone, kObject, kBehaviour };

class HandleTable {
 public:
  static HandleTable& Get();

  Handle Issue(void* target, HandleKind kind);
  void Release(Handle h);
  void* Resolve(Handle h, HandleKind kind) const {
    if (h.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[h.index];
    return (s.generation == h.generation && s.kind == kind) ? s.target : nullptr;
  }
  size_t LiveCount() const { return live_; }

 private:
  struct Slot {
    void* target = nullptr;
    uint32_t generation = 0;
    HandleKind kind = HandleKind::kNone;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  size_t live_ = 0;
};

}  // namespace host
