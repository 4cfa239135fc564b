#include "game/effects/gate_controller.h"
#include "platform/render/render_codecs.h"
#include "platform/scene/type_builder.h"

namespace game {

void GateController::Describe(platform::TypeBuilder<GateController>& t) {
  t.Field("redMat", &GateController::redMat);
  t.Field("blueMat", &GateController::blueMat);
}

// A placeholder scenes carry: first active and every frame, nothing happens.
void GateController::OnFirstActive() {}
void GateController::OnFrame() {}

}  // namespace game
