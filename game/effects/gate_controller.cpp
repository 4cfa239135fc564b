#include "game/effects/gate_controller.h"

namespace game {

// A placeholder scenes carry: first active and every frame, nothing happens.
void GateController::OnFirstActive() {}
void GateController::OnFrame() {}

}  // namespace game
