/*
 * Plays the whole break in one call of Action: the sound, the swap of the intact version for the
 * broken one, the pushes on the pieces, the character's stumble and the release of the feet. A
 * missing object skips its own step and the rest still runs. DrawForce supplies every push from
 * the shared random service.
 */
#include "game/hazards/breakable_obstacle.h"

#include "game/runner/player_move.h"
#include "platform/core/scene_object.h"
#include "platform/scene/type_builder.h"
#include "platform/tween/tween.h"

namespace game {

void BreakableObstacle::Describe(platform::TypeBuilder<BreakableObstacle>& t) {
  t.Field("breakablePlane", &BreakableObstacle::breakablePlane)
      .Required()
      .Help("The broken version, switched off until the break.");
  t.Field("plane", &BreakableObstacle::plane).Required().Help("The intact version.");
  t.Field("foot1", &BreakableObstacle::foot1).Required().Help("Kinematic until the break.");
  t.Field("foot2", &BreakableObstacle::foot2).Required().Help("Kinematic until the break.");
  t.Field("rigids", &BreakableObstacle::rigids).Help("The loose pieces thrown at the break.");
  t.Field("sound", &BreakableObstacle::sound).Required();
  t.Field("breakSound", &BreakableObstacle::breakSound).Required();
}

// True when switching `other` off would take the obstacle with it, because it is the obstacle's
// object or an ancestor. Null gives false, so an unset plane passes this check.
static bool SwitchesOffItself(const platform::SceneObject& self,
                              const platform::SceneObject* other) {
  return other && (other == &self || self.GetNode().IsChildOf(other->GetNode()));
}

bool BreakableObstacle::Validate(const BreakableObstacle& b, std::string& field,
                                 std::string& reason) {
  if (SwitchesOffItself(b.GetObject(), b.plane.Get())) {
    field = "plane";
    reason = "plane must be a part of the obstacle, not '" + b.plane->Path() +
             "' itself or one of its parents: switching it off would stop the level's loss";
    return false;
  }
  return true;
}

platform::Vec3 BreakableObstacle::DrawForce(platform::Random& random) {
  // Separate statements fix the order of the draws. Draws of 0.5, 1.5 and -0.2 give the push (50,
  // 150, -20).
  const float a = random.Range(-1.0f, 1.0f);
  const float b = random.Range(1.0f, 2.0f);
  const float c = random.Range(-1.0f, 1.0f);
  return platform::Vec3{a, b, c} * kForce;
}

void BreakableObstacle::Action() {
  platform::Random& random = Service<platform::Random>();
  if (platform::AudioSource* s = sound.Get()) s->PlayOneShot(breakSound);
  if (platform::SceneObject* p = plane.Get()) p->SetActive(false);
  // Switched on first, so the pieces are in the world when their pushes are added.
  if (platform::SceneObject* b = breakablePlane.Get()) b->SetActive(true);
  for (const platform::Ref<platform::RigidBody>& r : rigids) {
    // Drawn even when the body is gone, so a lost piece does not shift the random values of those
    // after it.
    const platform::Vec3 force = DrawForce(random);
    if (platform::RigidBody* body = r.Get()) body->AddForce(force);
  }
  if (PlayerMove* player = PlayerMove::player.Get()) {
    platform::SceneObject& character = player->GetObject();
    const platform::Node& n = character.GetNode();
    // From (0, 1, 10) with forward (0, 0, 1), the goal is (0, 0.42, 12).
    const platform::Vec3 to =
        n.Position() + n.Forward() * kStumbleAhead - platform::Vec3::Up() * kStumbleDown;
    Service<platform::Tweener>().Move(character, to, kStumbleSeconds);
    if (platform::Animator* a = player->anim.Get()) a->SetTrigger("Falling");
  }
  platform::RigidBody* f1 = foot1.Get();
  platform::RigidBody* f2 = foot2.Get();
  // The feet leave the kinematic state before they are pushed, since a kinematic body does not
  // respond to forces.
  if (f1) f1->SetKinematic(false);
  if (f2) f2->SetKinematic(false);
  // Both are drawn before either foot is tested, so a break takes a fixed number of draws: with 4
  // rigids, 3 × (4 + 2) = 18.
  const platform::Vec3 push1 = DrawForce(random);
  const platform::Vec3 push2 = DrawForce(random);
  if (f1) f1->AddForce(push1);
  if (f2) f2->AddForce(push2);
}

}  // namespace game
