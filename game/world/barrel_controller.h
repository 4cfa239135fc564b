#pragma once
// A barrel prop: a barrel with an oil effect for a polluted world, mushrooms for a healthy one.
// Once per world change it looks at the band of the new score and whether the world got better
// or worse, and moves, shows and hides its three objects with short tweens.
#include <cstdint>
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/describe.h"
#include "platform/sequence/sequence.h"

namespace game {

class BarrelController : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "BarrelController";
  static void Describe(platform::TypeBuilder<BarrelController>& t);

  // Begins one run for the score and returns at once.
  void Check(int32_t balance);

  platform::ObjectRef barrel;
  platform::ObjectRef mushrooms;
  platform::ObjectRef oilEffect;

 private:
  platform::Sequence CheckDelay(int32_t balance);
  // True once a run has ended; until then every run takes its band's first-run steps.
  bool isFirst = false;
};

}  // namespace game
