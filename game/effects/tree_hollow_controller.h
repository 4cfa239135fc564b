#pragma once
// A placeholder scenes carry on hollow trees: first active and every frame, nothing happens.
#include <string_view>

#include "platform/core/behaviour.h"

namespace game {

class TreeHollowController : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TreeHollowController";

  void OnFirstActive() override;
  void OnFrame() override;
};

}  // namespace game
