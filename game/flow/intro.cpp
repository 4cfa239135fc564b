/*
 * Asks for 60 frames a second, then lets ChooseLevelScene read the counter, fill level and load
 * the scene.
 */
#include "game/flow/intro.h"

#include "game/flow/level_counter.h"
#include "platform/app/application.h"
#include "platform/scene/type_builder.h"

namespace game {

void Intro::Describe(platform::TypeBuilder<Intro>& t) {
  t.State("level", &Intro::level);
}

void Intro::OnCreate() {
  Service<platform::Application>().SetTargetFrameRate(60);
  ChooseLevelScene(*this, level);
}

}  // namespace game
