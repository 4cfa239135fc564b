#include "game/world/nature_controller.h"

#include "platform/core/scene.h"
#include "platform/log/log.h"

namespace game {

host::Ref<NatureController> NatureController::shared;

void NatureController::Check(int32_t _balance, bool isStart) {
  ++checks;
  lastBalance = _balance;
  if (auto* trace = GetScene().GetServices().Find<host::Trace>(); trace && trace->Enabled())
    trace->Emit({{"event", "nature"}, {"balance", _balance}, {"isStart", isStart}});
}

}  // namespace game
