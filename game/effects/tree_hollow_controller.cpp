/*
 * Both callbacks have empty bodies, so running them changes nothing.
 */
#include "game/effects/tree_hollow_controller.h"

namespace game {

void TreeHollowController::OnFirstActive() {}
void TreeHollowController::OnFrame() {}

}  // namespace game
