#pragma once
// The finish line at the end of the road: the living character that reaches it stops, and one
// of three finales plays by its look (red for the polluted looks, green for the healthy ones,
// the short normal one between), ending in the level's win.
#include <string_view>
#include <vector>

#include "platform/animation/animator.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/vec3.h"
#include "platform/physics/collider.h"
#include "platform/scene/describe.h"
#include "platform/sequence/sequence.h"

namespace game {

class FinalContoller : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "FinalContoller";
  static void Describe(platform::TypeBuilder<FinalContoller>& t);

  // The red and green finales: the flight to the marker, then the dance before the win.
  static constexpr float kFlightSeconds = 2;
  static constexpr float kCameraTurnSeconds = 1;
  static constexpr float kFaceCameraSeconds = 1;
  static constexpr float kDanceSeconds = 1.5f;
  // How fast LookTarget closes on the target's bearing, per second.
  static constexpr float kTurnRate = 3;

  void OnTriggerEnter(platform::Collider& other) override;

  // Turns guard about the vertical axis towards _lookTarget by one smoothing step.
  void LookTarget(platform::Vec3 _lookTarget, platform::SceneObject& guard);

  bool isFinish = false;
  std::vector<platform::Ref<platform::Animator>> redAnims;
  std::vector<platform::Ref<platform::Animator>> greenAnims;
  platform::ObjectRef redFinalPos;
  platform::ObjectRef greenFinalPos;
  platform::ObjectRef redCamPos;
  platform::ObjectRef greenCamPos;
  platform::ObjectRef redConfetti;
  platform::ObjectRef greenConfetti;
  platform::ObjectRef normalConfetti;
  platform::ObjectRef grassEffect;

 private:
  platform::Sequence RedFinalDelay();
  platform::Sequence GreenFinalDelay();
  platform::Sequence NormalFinal();
  platform::Sequence FlightFinal(platform::ObjectRef camPos, platform::ObjectRef finalPos,
                                 platform::ObjectRef confetti, platform::ObjectRef grass);
  // Takes the main camera off the character where it stands; remembers it for the turns.
  platform::SceneObject* DetachCamera();
  // A float tween on the finish line whose updates turn the character towards the target.
  void TurnCharacterTowards(platform::ObjectRef target, float seconds);

  platform::ObjectRef camera_;
};

}  // namespace game
