/*
 * Turns touches into running and steering, and collected items into a score that drives the bar,
 * the character's look and the world. OnCreate stores the path follower's speed and halts it, and
 * the first press in OnFrame gives that speed back; from then on the parent carries the character
 * forward while drags move only its local x. Each item goes through Collect, which changes balance
 * first and then has the bar, the look and the world thresholds read it. Setting isDead or
 * isFinish, as Obstacle does with isDead on contact, ends the handling of input.
 */
#include "game/runner/player_move.h"

#include <algorithm>
#include <cmath>

#include "game/pool/object_pool.h"
#include "game/world/nature_controller.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/math/mathf.h"
#include "platform/math/quat.h"
#include "platform/scene/type_builder.h"
#include "platform/tween/tween.h"

namespace game {

platform::Ref<PlayerMove> PlayerMove::player;

void PlayerMove::Describe(platform::TypeBuilder<PlayerMove>& t) {
  t.Field("balance", &PlayerMove::balance).Range(0, 100).Help("The nature score at the start.");
  t.Field("transformation", &PlayerMove::transformation).Required();
  t.State("rb", &PlayerMove::rb);
  t.State("mousePos", &PlayerMove::mousePos);
  t.State("mouseStartPos", &PlayerMove::mouseStartPos);
  t.State("playerStartPos", &PlayerMove::playerStartPos);
  t.State("targetPos", &PlayerMove::targetPos);
  t.State("lookObject", &PlayerMove::lookObject);
  t.State("distance", &PlayerMove::distance);
  t.Field("sensitivity", &PlayerMove::sensitivity).Help("Units of offset per pixel of drag.");
  t.Field("maxDistance", &PlayerMove::maxDistance).Help("Largest offset a drag asks for.");
  t.Field("moveSpeed", &PlayerMove::moveSpeed);
  t.Field("isDie", &PlayerMove::isDie);
  t.Field("anim", &PlayerMove::anim).Required();
  t.Field("targetObject", &PlayerMove::targetObject).Required();
  t.State("targetStartPos", &PlayerMove::targetStartPos);
  t.State("spline", &PlayerMove::spline);
  t.State("splineFollower", &PlayerMove::splineFollower);
  t.State("followSpeed", &PlayerMove::followSpeed);
  t.Field("playerCanvas", &PlayerMove::playerCanvas);
  t.State("isStarted", &PlayerMove::isStarted);
  t.State("oldBalance", &PlayerMove::oldBalance);
  t.State("natureController", &PlayerMove::natureController);
  t.State("isDead", &PlayerMove::isDead);
  t.State("isFinish", &PlayerMove::isFinish);
  t.Field("sound", &PlayerMove::sound).Required();
  t.Field("transformationSound", &PlayerMove::transformationSound);
  t.Field("collectRedItemSound", &PlayerMove::collectRedItemSound);
  t.Field("collectGreenItemSound", &PlayerMove::collectGreenItemSound);
  t.Field("neededPoint", &PlayerMove::neededPoint)
      .Range(1, 100)
      .Help("Width of one step of the world's mood, in points.");
  t.Field("oneObjectPoint", &PlayerMove::oneObjectPoint)
      .Range(0, 100)
      .Help("Points one item adds or removes.");
  t.State("sliderSwitcher", &PlayerMove::sliderSwitcher);
  t.Field("barGreenColor", &PlayerMove::barGreenColor);
  t.Field("barRedColor", &PlayerMove::barRedColor);
}

bool PlayerMove::Validate(const PlayerMove& p, std::string& field, std::string& reason) {
  // With a step of 0 all five rising thresholds would fall on 0, and since the score is never
  // below 0 none of them could be crossed upwards.
  if (p.neededPoint < 1) {
    field = "neededPoint";
    reason = "neededPoint must be 1 or more";
    return false;
  }
  return true;
}

platform::PathFollower* PlayerMove::FollowerOf(const platform::SceneObject& character) {
  const platform::SceneObject* parent = character.Parent();
  return parent ? parent->GetBehaviour<platform::PathFollower>() : nullptr;
}

void PlayerMove::OnCreate() {
  spline = GetScene().FindFirst<platform::Path>();
  splineFollower = FollowerOf(GetObject());
  if (platform::PathFollower* f = splineFollower.Get()) {
    f->SetPath(spline.Get());
    // The speed must be saved before it is zeroed, because OnFrame restores it from followSpeed at
    // the first press. Without a follower followSpeed is left as it was and nothing moves the
    // character forward.
    followSpeed = f->followSpeed;
    f->followSpeed = 0;
  } else if (auto* log = GetScene().GetServices().Find<platform::Log>()) {
    // The scene is broken, not the game: say so, and let the rest of the level run.
    log->Warning("PlayerMove on " + GetObject().Path() +
                 ": its parent object has no PathFollower, so the character cannot run");
  }
  player = this;
}

void PlayerMove::OnFirstActive() {
  sliderSwitcher = GetScene().FindFirst<SliderSwitcher>();
  rb = GetObject().GetBehaviour<platform::RigidBody>();
  targetStartPos = targetObject->GetNode().LocalPosition();
  natureController = GetScene().FindFirst<NatureController>();
  // Starting level with balance means no threshold counts as crossed before the first item.
  oldBalance = balance;
  // Needs sliderSwitcher, found above; without it the bar would keep the look it has in the scene
  // until the first item.
  UpdateBar();
  transformation->Check(balance);
  if (platform::Animator* a = anim.Get()) {
    a->ResetTrigger("Starting");
    a->SetTrigger("isIdle");
  }
}

// A distance of 1 gives 3 * 1 = 3 and a distance of 4 gives 6 * 3 = 18. At exactly 2.5 the last
// branch gives a base of 5, so 12.5. The lower clamp keeps the speed at 1.5 or more, so the
// character reaches its target instead of creeping ever slower towards it.
float PlayerMove::SteerSpeed(float d) {
  float base = 0;
  if (d < 2.5f)
    base = 3;
  else if (d > 2.5f)
    base = 6;
  else
    base = 2 + (d - 1) / 3 * 6;
  return base * platform::Clamp(d, 0.5f, 3.0f);
}

void PlayerMove::OnFrame() {
  if (isDead || isFinish) return;
  const platform::Input& input = Service<platform::Input>();
  mousePos = input.PointerPosition();
  if (input.PointerPressed()) {
    if (!isStarted) {
      if (platform::PathFollower* f = splineFollower.Get()) f->followSpeed = followSpeed;
      isStarted = true;
      if (platform::Animator* a = anim.Get()) {
        a->ResetTrigger("isIdle");
        a->SetTrigger("Starting");
      }
    }
    // Every press starts a new drag, so the offset is measured from this touch and from where the
    // character stands now.
    ResetPos();
  }
  // Drags steer a running character only: a finger held since before the level was never
  // pressed here, so there is no touch point to measure its drag from.
  if (isStarted && input.PointerHeld() &&
      std::fabs(mousePos.x - mouseStartPos.x) > kDragThreshold) {
    platform::Node& self = GetNode();
    platform::Node& target = targetObject->GetNode();
    distance =
        platform::Clamp((mousePos.x - mouseStartPos.x) * sensitivity, -maxDistance, maxDistance);
    // The drag is limited first and the resulting place on the road second. With a sensitivity of
    // 0.01 and a maxDistance of 2, a drag of 150 pixels asks for 1.5; begun at x = 1.5 that would
    // be 3.0, which is cut to 2.3.
    const float tx = platform::Clamp(distance + playerStartPos.x, -kRoadHalfWidth, kRoadHalfWidth);
    const platform::Vec3 local = self.LocalPosition();
    // Only x is steered; y and z stay as they are, since moving along the path is the follower's
    // work on the parent.
    targetPos = {tx, local.y, local.z};
    const float sy = local.y;
    const float tz = target.LocalPosition().z;
    const float d = std::fabs(local.x - tx);
    moveSpeed = SteerSpeed(d);
    const float dt = FrameTime();
    self.SetLocalPosition(platform::MoveTowards(local, targetPos, moveSpeed * dt));
    // The target goes to the same x at ten times the speed, so it runs ahead of the character
    // sideways. It keeps its own z, which ResetPos sets to one unit in front.
    target.SetLocalPosition(
        platform::MoveTowards(target.LocalPosition(), {tx, sy, tz}, moveSpeed * 10 * dt));
  }
  if (input.PointerReleased()) ResetPos();
}

// Makes the current touch and position the origin of the next drag, and puts the target straight
// ahead of the character again, dropping any sideways lead it had.
void PlayerMove::ResetPos() {
  mouseStartPos = Service<platform::Input>().PointerPosition();
  playerStartPos = GetNode().LocalPosition();
  targetObject->GetNode().SetLocalPosition(GetNode().LocalPosition() + platform::Vec3{0, 0, 1});
}

void PlayerMove::LookTarget(platform::Vec3 _lookTarget, platform::SceneObject& guard) {
  platform::Node& g = guard.GetNode();
  const platform::Vec3 p = g.Position();
  // The height difference is dropped so that guard turns about the vertical axis only. A target
  // directly above or below leaves no direction to face, hence the return.
  const platform::Vec3 dir{_lookTarget.x - p.x, 0, _lookTarget.z - p.z};
  if (dir == platform::Vec3::Zero()) return;
  // Each call covers a share of the angle that is left, about 0.06 of it for a frame of 0.02
  // seconds, so the turn slows as it closes and has to be called every frame.
  g.SetRotation(platform::Slerp(
      g.Rotation(), platform::Quat::LookRotation(dir, platform::Vec3::Up()), 3 * FrameTime()));
}

void PlayerMove::OnTriggerEnter(platform::Collider& other) {
  platform::SceneObject& item = other.GetObject();
  if (item.CompareTag("Natural")) Collect(item, true);
  if (item.CompareTag("Harmful")) Collect(item, false);
}

void PlayerMove::Collect(platform::SceneObject& item, bool green) {
  if (platform::AudioSource* s = sound.Get())
    s->PlayOneShot(green ? collectGreenItemSound : collectRedItemSound);
  if (ObjectPool* pool = ObjectPool::SharedInstance.Get()) {
    if (platform::SceneObject* burst =
            pool->GetPooledEffect(green ? ObjectPool::kCollectGreen : ObjectPool::kCollectRed, 2)) {
      // A reused burst still stands where it was last shown, so it has to be moved to the item.
      burst->GetNode().SetPosition(item.GetNode().Position());
      burst->SetActive(true);
    }
  }
  platform::BeginSequence(*this, EffectDelay(&item));
  // The score stays within 0 to 100: with 5 points per item, 98 rises to 100 and 3 falls to 0.
  // This must come before the three calls below, which all work from the new balance.
  balance = green ? std::min(balance + oneObjectPoint, 100) : std::max(balance - oneObjectPoint, 0);
  UpdateBar();
  if (PlayerTransformation* t = transformation.Get()) t->Check(balance);
  EvaluateThresholds();
}

// The bar shows how far the score is from the middle, in one colour for each side. A balance of 70
// gives a range of 50 to 100 with the value 70; a balance of 30 gives a range of 0 to 50 with the
// value 50 - 30 = 20. Exactly 50 counts as green and shows an empty bar.
void PlayerMove::UpdateBar() {
  SliderSwitcher* bar = sliderSwitcher.Get();
  if (!bar) return;
  const bool green = balance >= 50;
  if (platform::Image* bg = bar->bg.Get()) bg->color = green ? barGreenColor : barRedColor;
  if (platform::Image* red = bar->redImage.Get()) red->GetObject().SetActive(!green);
  if (platform::Image* g = bar->greenImage.Get()) g->GetObject().SetActive(green);
  if (platform::Slider* s = bar->_slider.Get()) {
    // Maximum before minimum keeps the range from turning over when the side changes: going green
    // it passes through 0 to 100, going red through 50 to 50. The value comes last, once its range
    // is in place.
    s->SetMaxValue(green ? 100.0f : 50.0f);
    s->SetMinValue(green ? 50.0f : 0.0f);
    s->SetValue(static_cast<float>(green ? balance : 50 - balance));
  }
}

// oldBalance is the score at the last crossing, not the previous score. With a neededPoint of 20,
// going from 15 to 45 passes 20 and 40 but calls Check once, with 45, because oldBalance then
// equals balance and no later k matches. Rising steps lie at 20 to 100 and falling ones at 0 to
// 80. After a rise to exactly 60, a fall to 55 does nothing and the next reaction waits for 40, so
// a score hovering around a step does not make the world flicker.
void PlayerMove::EvaluateThresholds() {
  for (int32_t k = 1; k <= 5; ++k) {
    if (balance > oldBalance && k * neededPoint <= balance && oldBalance < k * neededPoint) {
      oldBalance = balance;
      if (NatureController* n = natureController.Get()) n->Check(balance, false);
    }
    if (balance < oldBalance && (k - 1) * neededPoint >= balance &&
        oldBalance > (k - 1) * neededPoint) {
      oldBalance = balance;
      if (NatureController* n = natureController.Get()) n->Check(balance, false);
    }
  }
}

platform::Sequence PlayerMove::EffectDelay(platform::ObjectRef _item) {
  if (platform::SceneObject* item = _item.Get())
    Service<platform::Tweener>()
        .Scale(*item, platform::Vec3::Zero(), 0.5f)
        .SetEase(platform::Ease::kInSine);
  // The wait matches the length of the shrink, so the item is switched off just as it reaches zero
  // size.
  co_await platform::WaitSeconds{0.5f};
  if (platform::SceneObject* item = _item.Get()) {
    item->SetActive(false);
    // The scale is put back to one after switching off, so the item does not flash at full size
    // and is visible if it is switched on again.
    item->GetNode().SetLocalScale(platform::Vec3::One());
  }
}

}  // namespace game
