/*
 * Turns the balance into one of five looks and swaps the character's model to match. Check is the
 * way in: it picks the state through StateFor, hands PlayerMove the matching controller and, on a
 * change, hides the old model, shows the new one and starts EffectDelay for the sound, the turn
 * and the coloured effect. Both state and oldState index animators directly, so that list must
 * hold its controllers in enum order; Validate checks its size and its references.
 */
#include "game/runner/player_transformation.h"

#include "game/runner/player_move.h"
#include "platform/audio/audio.h"
#include "platform/scene/type_builder.h"
#include "platform/tween/tween.h"

namespace game {

namespace {

// Must equal the number of PlayerState values, since a state cast to size_t is used as an index.
constexpr int kLooks = 5;

platform::SceneObject* ModelOf(const std::vector<platform::Ref<platform::Animator>>& animators,
                               PlayerState s) {
  platform::Animator* a = animators[static_cast<size_t>(s)].Get();
  return a ? &a->GetObject() : nullptr;
}

}  // namespace

void PlayerTransformation::Describe(platform::TypeBuilder<PlayerTransformation>& t) {
  t.Field("animators", &PlayerTransformation::animators)
      .Help("One controller per look, RED2 to GREEN2, each on its look's model.");
  t.Field("state", &PlayerTransformation::state);
  t.Field("oldState", &PlayerTransformation::oldState);
  t.Field("player", &PlayerTransformation::player).Required();
  t.Field("greenEffect", &PlayerTransformation::greenEffect).Required();
  t.Field("redEffect", &PlayerTransformation::redEffect).Required();
  t.State("currentAnimator", &PlayerTransformation::currentAnimator);
}

bool PlayerTransformation::Validate(const PlayerTransformation& p, std::string& field,
                                    std::string& reason) {
  if (p.animators.size() != kLooks) {
    field = "animators";
    reason = "needs exactly 5 controllers, one per look from RED2 to GREEN2; found " +
             std::to_string(p.animators.size());
    return false;
  }
  for (size_t i = 0; i < p.animators.size(); ++i)
    if (!p.animators[i]) {
      field = "animators/" + std::to_string(i);
      reason = "every look needs its controller";
      return false;
    }
  return true;
}

// Each band takes its lower bound: 39 gives RED1, 40 gives NORMAL. Only the last includes its
// upper bound, so 100 is GREEN2 and 101 returns current. Negative balances fall into RED2.
PlayerState PlayerTransformation::StateFor(int32_t b, PlayerState current) {
  if (b < 20) return PlayerState::RED2;
  if (b < 40) return PlayerState::RED1;
  if (b < 60) return PlayerState::NORMAL;
  if (b < 80) return PlayerState::GREEN1;
  if (b <= 100) return PlayerState::GREEN2;
  return current;
}

void PlayerTransformation::Check(int32_t _balance) {
  state = StateFor(_balance, state);
  // Done on every call, not just on a change: state and oldState both begin as RED2, so a first
  // balance of 10 would otherwise never hand over a controller.
  if (PlayerMove* p = player.Get()) p->anim = animators[static_cast<size_t>(state)];
  if (state != oldState) {
    platform::SceneObject* oldModel = ModelOf(animators, oldState);
    platform::SceneObject* newModel = ModelOf(animators, state);
    if (oldModel) oldModel->SetActive(false);
    if (oldModel) oldModel->GetNode().SetLocalEuler({0, 0, 0});
    if (newModel) newModel->GetNode().SetLocalEuler({0, 0, 0});
    if (newModel) newModel->SetActive(true);
    // The direction must be worked out before oldState is overwritten below. NORMAL (2) to GREEN1
    // (3) gives true and the green effect; NORMAL to RED1 (1) gives false and the red one.
    platform::BeginSequence(*this, EffectDelay(state > oldState));
  }
  oldState = state;
}

platform::Sequence PlayerTransformation::EffectDelay(bool isGreen) {
  if (PlayerMove* p = PlayerMove::player.Get())
    if (platform::AudioSource* s = p->sound.Get()) s->PlayOneShot(p->transformationSound);
  platform::Animator* shown = animators[static_cast<size_t>(state)].Get();
  auto& tweens = Service<platform::Tweener>();
  // A model already being tweened is left alone, so a second turn is not laid over the first.
  if (shown && !tweens.IsTweening(shown->GetObject())) {
    platform::SceneObject& m = shown->GetObject();
    m.GetNode().SetLocalEuler({0, 0, 0});
    // A turn that really goes round once: an accumulated angle about the model's own up axis,
    // not a blend between two equal orientations.
    tweens.RotateAroundLocal(m, platform::Vec3::Up(), 360, 0.5f);
    shown->SetTrigger("Jumping");
  }
  platform::ObjectRef effect = isGreen ? greenEffect : redEffect;
  if (platform::SceneObject* e = effect.Get()) {
    // Switching off first makes the next line a real activation even if the effect is still on
    // from an earlier change.
    e->SetActive(false);
    e->SetActive(true);
  }
  co_await platform::WaitSeconds{1};
  // The reference is resolved again because the object may have gone during the wait.
  if (platform::SceneObject* e = effect.Get()) e->SetActive(false);
}

}  // namespace game
