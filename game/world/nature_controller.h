#pragma once
// The world's mood controller. For now it keeps the calls the runner makes of it, so the runner
// and its tests see when the world is asked to change; the colour transitions over the sky,
// road, ground, water and props come with the world's mood.
#include <cstdint>
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/fields.h"

namespace game {

class NatureController : public host::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "NatureController";
  static void Describe(host::TypeBuilder<NatureController>& t) {
    t.State("checks", &NatureController::checks);
    t.State("lastBalance", &NatureController::lastBalance);
  }

  static host::Ref<NatureController> shared;

  void OnCreate() override { shared = this; }

  // Records the call and writes a "nature" event to the trace.
  void Check(int32_t _balance, bool isStart);

  int32_t checks = 0;
  int32_t lastBalance = -1;
};

}  // namespace game
