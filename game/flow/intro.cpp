#include "game/flow/intro.h"

#include "game/flow/level_counter.h"
#include "platform/app/application.h"

namespace game {

void Intro::OnCreate() {
  Service<host::Application>().SetTargetFrameRate(60);
  ChooseLevelScene(*this, level);
}

}  // namespace game
