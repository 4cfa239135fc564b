#include "game/hazards/breakable_obstacle.h"

#include "game/runner/player_move.h"
#include "platform/core/scene_object.h"
#include "platform/scene/type_builder.h"
#include "platform/tween/tween.h"

namespace game {

void BreakableObstacle::Describe(host::TypeBuilder<BreakableObstacle>& t) {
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

static bool SwitchesOffItself(const host::SceneObject& self, const host::SceneObject* other) {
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

host::Vec3 BreakableObstacle::DrawForce(host::Random& random) {
  const float a = random.Range(-1.0f, 1.0f);
  const float b = random.Range(1.0f, 2.0f);
  const float c = random.Range(-1.0f, 1.0f);
  return host::Vec3{a, b, c} * kForce;
}

void BreakableObstacle::Action() {
  host::Random& random = Service<host::Random>();
  if (host::AudioSource* s = sound.Get()) s->PlayOneShot(breakSound);
  if (host::SceneObject* p = plane.Get()) p->SetActive(false);
  // Switched on first, so the pieces are in the world when their pushes are added.
  if (host::SceneObject* b = breakablePlane.Get()) b->SetActive(true);
  for (const host::Ref<host::RigidBody>& r : rigids) {
    const host::Vec3 force = DrawForce(random);
    if (host::RigidBody* body = r.Get()) body->AddForce(force);
  }
  if (PlayerMove* player = PlayerMove::player.Get()) {
    host::SceneObject& character = player->GetObject();
    const host::Node& n = character.GetNode();
    const host::Vec3 to =
        n.Position() + n.Forward() * kStumbleAhead - host::Vec3::Up() * kStumbleDown;
    Service<host::Tweener>().Move(character, to, kStumbleSeconds);
    if (host::Animator* a = player->anim.Get()) a->SetTrigger("Falling");
  }
  host::RigidBody* f1 = foot1.Get();
  host::RigidBody* f2 = foot2.Get();
  if (f1) f1->SetKinematic(false);
  if (f2) f2->SetKinematic(false);
  const host::Vec3 push1 = DrawForce(random);
  const host::Vec3 push2 = DrawForce(random);
  if (f1) f1->AddForce(push1);
  if (f2) f2->AddForce(push2);
}

}  // namespace game
