#pragma once
// Drives a scene, a scheduler and a tweener in the host's frame order, without the host, so the
// moment tests see the same interleaving the game does.
#include "platform/core/scene.h"
#include "platform/sequence/sequence.h"
#include "platform/tween/tween.h"

namespace platform_test {

struct FrameDriver {
  explicit FrameDriver(double frameTime = 1.0 / 60) : dt(frameTime) {
    services.Provide<platform::Scheduler>(&scheduler);
    services.Provide<platform::Tweener>(&tweener);
    scene.SetClock(&clock);
  }

  // One frame. The clock is frames × dt, as the host keeps it, so waits can be checked against
  // exact frame numbers.
  void Step() {
    ++clock.frame;
    clock.now = static_cast<double>(clock.frame) * dt;
    clock.frameTime = static_cast<float>(dt);
    scheduler.SetNow(clock.now);

    scene.RunFirstActives();

    accumulator += dt;
    clock.frameTime = clock.fixedStep;
    while (accumulator + 1e-9 >= clock.fixedStep) {
      accumulator -= clock.fixedStep;
      scene.RunFirstActives();
      scene.RunPhysicsStep();
    }
    clock.frameTime = static_cast<float>(dt);

    scene.RunFirstActives();
    scene.RunFrameStep();
    scheduler.RunDue(clock.now);
    tweener.Update(dt);
    scene.EndOfFrame();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i)
      Step();
  }

  double dt;
  double accumulator = 0;
  platform::FrameClock clock;
  platform::Services services;
  platform::Scheduler scheduler;
  platform::Tweener tweener;
  // Last, so it unloads (with its destroy moments) while the services are still there.
  platform::Scene scene{"S", &services};
};

}  // namespace platform_test
