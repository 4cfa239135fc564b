#pragma once
// The host's services (scheduler, tweens, scene manager, settings, audio, ...) as the behaviours
// of a scene reach them. The core knows them only by type; the host registers the instances.
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace host {

class Services {
 public:
  template <class S>
  void Provide(S* service) {
    for (auto& e : entries_)
      if (e.first == std::type_index(typeid(S))) {
        e.second = service;
        return;
      }
    entries_.emplace_back(std::type_index(typeid(S)), service);
  }
  template <class S>
  S* Find() const {
    for (const auto& e : entries_)
      if (e.first == std::type_index(typeid(S))) return static_cast<S*>(e.second);
    return nullptr;
  }
  // A missing service is a fault of the host's set-up, not of the game: say which one.
  template <class S>
  S& Get() const {
    if (S* s = Find<S>()) return *s;
    throw std::logic_error(std::string("host service not provided: ") + typeid(S).name());
  }

 private:
  std::vector<std::pair<std::type_index, void*>> entries_;
};

}  // namespace host
