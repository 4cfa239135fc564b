#pragma once
#include <cstdint>
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/scene/describe.h"

namespace game {

// The boot scene's one behaviour: sets the frame rate and loads the level the counter names.
class Intro : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Intro";
  static void Describe(platform::TypeBuilder<Intro>& t);

  void OnCreate() override;

 private:
  int32_t level = 0;
};

}  // namespace game
