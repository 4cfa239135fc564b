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

class FinalContoller : public host::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "FinalContoller";
  static void Describe(host::TypeBuilder<FinalContoller>& t);

  // The red and green finales: the flight to the marker, then the dance before the win.
  static constexpr float kFlightSeconds = 2;
  static constexpr float kCameraTurnSeconds = 1;
  static constexpr float kFaceCameraSeconds = 1;
  static constexpr float kDanceSeconds = 1.5f;
  // How fast LookTarget closes on the target's bearing, per second.
  static constexpr float kTurnRate = 3;

  void OnTriggerEnter(host::Collider& other) override;

  // Turns guard about the vertical axis towards _lookTarget by one smoothing step.
  void LookTarget(host::Vec3 _lookTarget, host::SceneObject& guard);

  bool isFinish = false;
  std::vector<host::Ref<host::Animator>> redAnims;
  std::vector<host::Ref<host::Animator>> greenAnims;
  host::ObjectRef redFinalPos;
  host::ObjectRef greenFinalPos;
  host::ObjectRef redCamPos;
  host::ObjectRef greenCamPos;
  host::ObjectRef redConfetti;
  host::ObjectRef greenConfetti;
  host::ObjectRef normalConfetti;
  host::ObjectRef grassEffect;

 private:
  host::Sequence RedFinalDelay();
  host::Sequence GreenFinalDelay();
  host::Sequence NormalFinal();
  host::Sequence FlightFinal(host::ObjectRef camPos, host::ObjectRef finalPos,
                             host::ObjectRef confetti, host::ObjectRef grass);
  // Takes the main camera off the character where it stands; remembers it for the turns.
  host::SceneObject* DetachCamera();
  // A float tween on the finish line whose updates turn the character towards the target.
  void TurnCharacterTowards(host::ObjectRef target, float seconds);

  host::ObjectRef camera_;
};

}  // namespace game
