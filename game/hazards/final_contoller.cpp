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

void FinalContoller::Describe(host::TypeBuilder<FinalContoller>& t) {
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

void FinalContoller::OnTriggerEnter(host::Collider& other) {
  if (!other.GetObject().CompareTag("Player")) return;
  PlayerMove* p = PlayerMove::player.Get();
  if (!p || p->isDead || isFinish) return;
  isFinish = true;
  p->isFinish = true;
  p->followSpeed = 0;
  if (host::PathFollower* f = p->splineFollower.Get()) f->followSpeed = p->followSpeed;
  const PlayerTransformation* look = p->transformation.Get();
  const PlayerState state = look ? look->state : PlayerState::NORMAL;
  switch (state) {
    case PlayerState::RED2:
    case PlayerState::RED1:
      for (const host::Ref<host::Animator>& a : redAnims)
        if (host::Animator* anim = a.Get()) anim->SetTrigger("isWin");
      host::BeginSequence(*this, RedFinalDelay());
      break;
    case PlayerState::NORMAL:
      host::BeginSequence(*this, NormalFinal());
      break;
    case PlayerState::GREEN1:
    case PlayerState::GREEN2:
      for (const host::Ref<host::Animator>& a : greenAnims)
        if (host::Animator* anim = a.Get()) anim->SetTrigger("isWin");
      host::BeginSequence(*this, GreenFinalDelay());
      break;
  }
}

void FinalContoller::LookTarget(host::Vec3 _lookTarget, host::SceneObject& guard) {
  host::Node& g = guard.GetNode();
  const host::Vec3 p = g.Position();
  const host::Vec3 dir{_lookTarget.x - p.x, 0, _lookTarget.z - p.z};
  // Straight above or below the target there is no bearing to turn to.
  if (dir.x * dir.x + dir.z * dir.z < 1e-10f) return;
  g.SetRotation(host::Slerp(g.Rotation(), host::Quat::LookRotation(dir, host::Vec3::Up()),
                            kTurnRate * FrameTime()));
}

host::SceneObject* FinalContoller::DetachCamera() {
  if (host::Camera* c = host::Camera::Main(GetScene())) {
    c->GetNode().SetParent(nullptr, true);
    camera_ = &c->GetObject();
  }
  return camera_.Get();
}

void FinalContoller::TurnCharacterTowards(host::ObjectRef target, float seconds) {
  PlayerMove* p = PlayerMove::player.Get();
  if (!p) return;
  host::ObjectRef character = &p->GetObject();
  Service<host::Tweener>().Float(GetObject(), 0, 1, seconds, [this, character, target](float) {
    host::SceneObject* c = character.Get();
    host::SceneObject* t = target.Get();
    if (c && t) LookTarget(t->GetNode().Position(), *c);
  });
}

host::Sequence FinalContoller::RedFinalDelay() {
  return FlightFinal(redCamPos, redFinalPos, redConfetti, nullptr);
}

host::Sequence FinalContoller::GreenFinalDelay() {
  return FlightFinal(greenCamPos, greenFinalPos, greenConfetti, grassEffect);
}

host::Sequence FinalContoller::FlightFinal(host::ObjectRef camPos, host::ObjectRef finalPos,
                                           host::ObjectRef confetti, host::ObjectRef grass) {
  host::Tweener& tweens = Service<host::Tweener>();
  if (host::SceneObject* cam = DetachCamera()) {
    if (host::SceneObject* to = camPos.Get()) {
      tweens.Move(*cam, to->GetNode().Position(), kFlightSeconds);
      tweens.Rotate(*cam, to->GetNode().Euler(), kCameraTurnSeconds);
    }
  }
  TurnCharacterTowards(finalPos, kFlightSeconds);
  PlayerMove* p = PlayerMove::player.Get();
  if (p && finalPos) tweens.Move(p->GetObject(), *finalPos, kFlightSeconds);
  if (host::SceneObject* g = grass.Get()) g->SetActive(true);
  co_await host::WaitSeconds{kFlightSeconds};
  if (host::SceneObject* c = confetti.Get()) c->SetActive(true);
  TurnCharacterTowards(camera_, kFaceCameraSeconds);
  p = PlayerMove::player.Get();
  if (host::Animator* a = p ? p->anim.Get() : nullptr) a->SetTrigger("Dancing");
  co_await host::WaitSeconds{kDanceSeconds};
  if (GameManager* m = GameManager::gm.Get()) m->Win();
}

host::Sequence FinalContoller::NormalFinal() {
  DetachCamera();
  PlayerMove* p = PlayerMove::player.Get();
  if (host::SceneObject* c = normalConfetti.Get()) {
    if (p) c->GetNode().SetPosition(p->GetNode().Position());
    c->SetActive(true);
  }
  TurnCharacterTowards(camera_, kFaceCameraSeconds);
  if (host::Animator* a = p ? p->anim.Get() : nullptr) a->SetTrigger("Dancing");
  co_await host::WaitSeconds{kDanceSeconds};
  if (GameManager* m = GameManager::gm.Get()) m->Win();
}

}  // namespace game
