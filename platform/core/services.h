#pragma once
// The host's services (scheduler, tweens, scene manager, settings, audio, ...) as the behaviours
// of a scene reach them. The core knows them only by type; the host registers the instances.
#include <cstddef>
#include <typeinfo>
#include <vector>

namespace platform {

// Throws std::logic_error naming the service; out of line, so the many files that include this
// header do not all read <stdexcept> and <string>.
[[noreturn]] void MissingService(const char* typeName);

class Services {
 public:
  template <class S>
  void Provide(S* service) {
    const size_t slot = Slot<S>();
    if (slot >= entries_.size()) entries_.resize(slot + 1, nullptr);
    entries_[slot] = service;
  }
  // Behaviours ask every frame, so a look-up is one index, not a search.
  template <class S>
  S* Find() const {
    const size_t slot = Slot<S>();
    return slot < entries_.size() ? static_cast<S*>(entries_[slot]) : nullptr;
  }
  // A missing service is a fault of the host's set-up, not of the game: say which one.
  template <class S>
  S& Get() const {
    if (S* s = Find<S>()) return *s;
    MissingService(typeid(S).name());
  }

 private:
  // One slot number per service type, handed out on first use.
  static size_t NextSlot() {
    static size_t next = 0;
    return next++;
  }
  template <class S>
  static size_t Slot() {
    static const size_t slot = NextSlot();
    return slot;
  }
  std::vector<void*> entries_;
};

}  // namespace platform
