/*
 * Plays the level's ending when the player enters the trigger. OnTriggerEnter halts the run and
 * picks a finale by the character's look: red and green share FlightFinal with different targets,
 * while the normal one stays where the character is. Each finale detaches the main camera, turns
 * the character to face it, starts the dance and ends by calling Win on the level's manager.
 * DetachCamera fills camera_, which the later turn reads, so it has to run first.
 */
#include "game/hazards/final_contoller.h"

#include "game/flow/game_manager.h"
#include "game/runner/player_move.h"
#include "game/runner/player_state.h"
#include "platform/core/scene_object.h"
#include "platform/math/quat.h"
#include "platform/path/path_follower.h"
#include "platform/render/camera.h"
#include "platform/scene/type_builder.h"
#include "platform/tween/tween.h"

namespace game {

void FinalContoller::Describe(platform::TypeBuilder<FinalContoller>& t) {
  t.State("isFinish", &FinalContoller::isFinish);
  t.Field("redAnims", &FinalContoller::redAnims).Help("Told \"isWin\" in the red finale.");
  t.Field("greenAnims", &FinalContoller::greenAnims).Help("Told \"isWin\" in the green finale.");
  t.Field("redFinalPos", &FinalContoller::redFinalPos).Required();
  t.Field("greenFinalPos", &FinalContoller::greenFinalPos).Required();
  t.Field("redCamPos", &FinalContoller::redCamPos).Required();
  t.Field("greenCamPos", &FinalContoller::greenCamPos).Required();
  t.Field("redConfetti", &FinalContoller::redConfetti).Required();
  t.Field("greenConfetti", &FinalContoller::greenConfetti).Required();
  t.Field("normalConfetti", &FinalContoller::normalConfetti).Required();
  t.Field("grassEffect", &FinalContoller::grassEffect).Required();
}

void FinalContoller::OnTriggerEnter(platform::Collider& other) {
  if (!other.GetObject().CompareTag("Player")) return;
  PlayerMove* p = PlayerMove::player.Get();
  // A dead character gets no finale, and isFinish, raised just below, keeps a second contact from
  // starting another.
  if (!p || p->isDead || isFinish) return;
  isFinish = true;
  p->isFinish = true;
  p->followSpeed = 0;
  // The follower has a followSpeed of its own, so the zero is passed on to it here.
  if (platform::PathFollower* f = p->splineFollower.Get()) f->followSpeed = p->followSpeed;
  const PlayerTransformation* look = p->transformation.Get();
  // A player without a transformation gets the normal finale.
  const PlayerState state = look ? look->state : PlayerState::NORMAL;
  switch (state) {
    case PlayerState::RED2:
    case PlayerState::RED1:
      for (const platform::Ref<platform::Animator>& a : redAnims)
        if (platform::Animator* anim = a.Get()) anim->SetTrigger("isWin");
      platform::BeginSequence(*this, RedFinalDelay());
      break;
    case PlayerState::NORMAL:
      platform::BeginSequence(*this, NormalFinal());
      break;
    case PlayerState::GREEN1:
    case PlayerState::GREEN2:
      for (const platform::Ref<platform::Animator>& a : greenAnims)
        if (platform::Animator* anim = a.Get()) anim->SetTrigger("isWin");
      platform::BeginSequence(*this, GreenFinalDelay());
      break;
  }
}

void FinalContoller::LookTarget(platform::Vec3 _lookTarget, platform::SceneObject& guard) {
  platform::Node& g = guard.GetNode();
  const platform::Vec3 p = g.Position();
  // The height difference is dropped, so the guard turns without tilting up or down.
  const platform::Vec3 dir{_lookTarget.x - p.x, 0, _lookTarget.z - p.z};
  // Straight above or below the target there is no bearing to turn to.
  if (dir.x * dir.x + dir.z * dir.z < 1e-10f) return;
  // Each call covers a share of the angle still left, so the turn slows as it closes in: with
  // kTurnRate times the frame time at 0.1, a gap of 90 degrees becomes 81, then 72.9.
  g.SetRotation(platform::Slerp(g.Rotation(),
                                platform::Quat::LookRotation(dir, platform::Vec3::Up()),
                                kTurnRate * FrameTime()));
}

platform::SceneObject* FinalContoller::DetachCamera() {
  if (platform::Camera* c = platform::Camera::Main(GetScene())) {
    // Without a parent, the camera no longer moves along with whatever carried it.
    c->GetNode().SetParent(nullptr, true);
    camera_ = &c->GetObject();
  }
  return camera_.Get();
}

void FinalContoller::TurnCharacterTowards(platform::ObjectRef target, float seconds) {
  PlayerMove* p = PlayerMove::player.Get();
  if (!p) return;
  platform::ObjectRef character = &p->GetObject();
  // The tween's value is ignored; it serves as a timer that calls LookTarget for the given
  // seconds. The target's position is read anew at each call, so a moving target is followed, and
  // references are captured instead of pointers so that a vanished object is skipped.
  Service<platform::Tweener>().Float(GetObject(), 0, 1, seconds, [this, character, target](float) {
    platform::SceneObject* c = character.Get();
    platform::SceneObject* t = target.Get();
    if (c && t) LookTarget(t->GetNode().Position(), *c);
  });
}

platform::Sequence FinalContoller::RedFinalDelay() {
  // This is a plain function that returns FlightFinal's sequence. The null grass makes that
  // sequence skip the grass step.
  return FlightFinal(redCamPos, redFinalPos, redConfetti, nullptr);
}

platform::Sequence FinalContoller::GreenFinalDelay() {
  return FlightFinal(greenCamPos, greenFinalPos, greenConfetti, grassEffect);
}

// The references are taken by value because the sequence outlives the call: confetti is still read
// after the first wait.
platform::Sequence FinalContoller::FlightFinal(platform::ObjectRef camPos,
                                               platform::ObjectRef finalPos,
                                               platform::ObjectRef confetti,
                                               platform::ObjectRef grass) {
  platform::Tweener& tweens = Service<platform::Tweener>();
  if (platform::SceneObject* cam = DetachCamera()) {
    if (platform::SceneObject* to = camPos.Get()) {
      tweens.Move(*cam, to->GetNode().Position(), kFlightSeconds);
      tweens.Rotate(*cam, to->GetNode().Euler(), kCameraTurnSeconds);
    }
  }
  TurnCharacterTowards(finalPos, kFlightSeconds);
  PlayerMove* p = PlayerMove::player.Get();
  // Runs as long as the turn started above, so the character turns towards finalPos while
  // travelling to it.
  if (p && finalPos) tweens.Move(p->GetObject(), *finalPos, kFlightSeconds);
  if (platform::SceneObject* g = grass.Get()) g->SetActive(true);
  co_await platform::WaitSeconds{kFlightSeconds};
  if (platform::SceneObject* c = confetti.Get()) c->SetActive(true);
  TurnCharacterTowards(camera_, kFaceCameraSeconds);
  // Fetched again because the player may have gone during the wait, which would leave the earlier
  // pointer dangling.
  p = PlayerMove::player.Get();
  if (platform::Animator* a = p ? p->anim.Get() : nullptr) a->SetTrigger("Dancing");
  co_await platform::WaitSeconds{kDanceSeconds};
  // Win returns at once if the level's outcome is already decided.
  if (GameManager* m = GameManager::gm.Get()) m->Win();
}

platform::Sequence FinalContoller::NormalFinal() {
  DetachCamera();
  PlayerMove* p = PlayerMove::player.Get();
  if (platform::SceneObject* c = normalConfetti.Get()) {
    // Placed before it is switched on, so the confetti starts at the character; without a player
    // it stays where it is.
    if (p) c->GetNode().SetPosition(p->GetNode().Position());
    c->SetActive(true);
  }
  TurnCharacterTowards(camera_, kFaceCameraSeconds);
  if (platform::Animator* a = p ? p->anim.Get() : nullptr) a->SetTrigger("Dancing");
  co_await platform::WaitSeconds{kDanceSeconds};
  if (GameManager* m = GameManager::gm.Get()) m->Win();
}

}  // namespace game
