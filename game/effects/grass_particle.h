#pragma once
// A marker scenes carry on grass effect objects; it has no fields and does nothing.
#include <string_view>

#include "platform/core/behaviour.h"

namespace game {

class GrassParticle : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "GrassParticle";
};

}  // namespace game
