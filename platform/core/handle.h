#pragma once
// Handles: an index and a generation into a table of live scene objects and behaviours, so that
// anything holding on across frames (sequences, tweens, the pool, the game's own references)
// reads empty once its target is gone instead of touching freed memory. Each host has its own
// table, shared by its scenes and its template store; a scene made without one has its own.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class SceneObject;
class Behaviour;
class SharedHandleTable;
template <class T>
class Ref;

struct Handle {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 is never issued: a default handle is empty
  // The table that issued it. Numbers are unique in the process, so a handle never resolves
  // in another host's table, even where that one holds an object at the same index.
  uint32_t table = 0;

  explicit operator bool() const { return generation != 0; }
  friend bool operator==(Handle a, Handle b) = default;
};

enum class HandleKind : uint8_t { kNone, kObject, kBehaviour };

class HandleTable {
 public:
  static SharedHandleTable Make();
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  Handle Issue(void* target, HandleKind kind);
  void Release(Handle h);
  void* Resolve(Handle h, HandleKind kind) const {
    return h.table == number_ ? Find(h.index, h.generation, kind) : nullptr;
  }
  size_t LiveCount() const { return live_; }
  // How many handles were ever released: pointers resolved while it stays the same still point
  // at live targets.
  uint64_t Releases() const { return releases_; }
  uint32_t Number() const { return number_; }

 private:
  friend class SharedHandleTable;
  // A Ref keeps the table it was made from, so it skips the check of the table's number.
  template <class T>
  friend class Ref;
  void* Find(uint32_t index, uint32_t generation, HandleKind kind) const {
    if (index >= slots_.size()) return nullptr;
    const Slot& s = slots_[index];
    return (s.generation == generation && s.kind == kind) ? s.target : nullptr;
  }
  HandleTable();
  struct Slot {
    void* target = nullptr;
    uint32_t generation = 0;
    HandleKind kind = HandleKind::kNone;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  size_t live_ = 0;
  uint64_t releases_ = 0;
  size_t holders_ = 0;
  uint32_t number_;
};

// A hold on a table, kept by its owner and by every Ref made from it: a Ref may outlive the
// table's host (the game's single instances do, from one host to the next), and must still read
// empty rather than reach freed memory. The count is plain: the game runs on one thread.
class SharedHandleTable {
 public:
  SharedHandleTable() = default;
  SharedHandleTable(const SharedHandleTable& o) noexcept : table_(o.table_) { Hold(); }
  SharedHandleTable(SharedHandleTable&& o) noexcept : table_(o.table_) { o.table_ = nullptr; }
  SharedHandleTable& operator=(const SharedHandleTable& o) noexcept {
    if (table_ != o.table_) {
      Drop();
      table_ = o.table_;
      Hold();
    }
    return *this;
  }
  SharedHandleTable& operator=(SharedHandleTable&& o) noexcept {
    if (this != &o) {
      Drop();
      table_ = o.table_;
      o.table_ = nullptr;
    }
    return *this;
  }
  ~SharedHandleTable() { Drop(); }

  HandleTable* Get() const { return table_; }
  HandleTable* operator->() const { return table_; }
  HandleTable& operator*() const { return *table_; }
  explicit operator bool() const { return table_ != nullptr; }
  friend bool operator==(const SharedHandleTable& a, const SharedHandleTable& b) {
    return a.table_ == b.table_;
  }

 private:
  friend class HandleTable;
  explicit SharedHandleTable(HandleTable* table) : table_(table) { Hold(); }
  void Hold() {
    if (table_) ++table_->holders_;
  }
  void Drop() {
    if (table_ && --table_->holders_ == 0) delete table_;
    table_ = nullptr;
  }
  HandleTable* table_ = nullptr;
};

}  // namespace platform
