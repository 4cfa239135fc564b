#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/math/mathf.h"
#include "platform/math/quat.h"
#include "platform/math/trig.h"

namespace platform {

float ApplyEase(Ease ease, float t) {
  switch (ease) {
    case Ease::kLinear:
      return t;
    case Ease::kInCubic:
      return t * t * t;
    case Ease::kInSine:
      return 1.0f - Cos(t * kPi * 0.5f);
  }
  return t;
}

TweenRef& TweenRef::SetEase(Ease ease) {
  if (auto* t = tweener_ ? tweener_->FindTween(id_) : nullptr) t->ease = ease;
  return *this;
}
TweenRef& TweenRef::SetLoopPingPong() {
  if (auto* t = tweener_ ? tweener_->FindTween(id_) : nullptr) t->pingPong = true;
  return *this;
}
TweenRef& TweenRef::OnComplete(CompleteFn fn) {
  if (auto* t = tweener_ ? tweener_->FindTween(id_) : nullptr) t->onComplete = std::move(fn);
  return *this;
}
bool TweenRef::Running() const {
  return tweener_ && tweener_->FindTween(id_) != nullptr;
}

Tweener::Tween* Tweener::FindTween(uint64_t id) {
  for (Tween& t : tweens_)
    if (t.id == id && !t.dead) return &t;
  return nullptr;
}

TweenRef Tweener::Add(Tween t) {
  t.id = nextId_++;
  t.duration = std::max(0.0f, t.duration);
  uint64_t id = t.id;
  tweens_.push_back(std::move(t));
  return TweenRef(this, id);
}

TweenRef Tweener::Begin(Kind kind, SceneObject& object, Vec3 from, Vec3 to, float seconds) {
  Tween t;
  t.kind = kind;
  t.object = &object;
  t.from = from;
  t.to = to;
  t.duration = seconds;
  return Add(std::move(t));
}

TweenRef Tweener::Float(SceneObject& owner, float from, float to, float seconds,
                        UpdateFn onUpdate) {
  TweenRef r = Begin(Kind::kFloat, owner, {from, 0, 0}, {to, 0, 0}, seconds);
  tweens_.back().onUpdate = std::move(onUpdate);
  return r;
}

TweenRef Tweener::Move(SceneObject& object, Vec3 to, float seconds) {
  return Begin(Kind::kMove, object, object.GetNode().Position(), to, seconds);
}

TweenRef Tweener::Move(SceneObject& object, SceneObject& target, float seconds) {
  TweenRef r = Begin(Kind::kMoveTo, object, object.GetNode().Position(),
                     target.GetNode().Position(), seconds);
  tweens_.back().target = &target;
  return r;
}

TweenRef Tweener::MoveLocal(SceneObject& object, Vec3 to, float seconds) {
  return Begin(Kind::kMoveLocal, object, object.GetNode().LocalPosition(), to, seconds);
}

TweenRef Tweener::MoveLocalY(SceneObject& object, float y, float seconds) {
  return Begin(Kind::kMoveLocalY, object, {object.GetNode().LocalPosition().y, 0, 0}, {y, 0, 0},
               seconds);
}

// Each angle turns the short way from where it starts: 350 to 10 is a turn of 20 degrees.
TweenRef Tweener::Rotate(SceneObject& object, Vec3 eulerTo, float seconds) {
  const Vec3 from = object.GetNode().Euler();
  const Vec3 to{from.x + DeltaAngle(from.x, eulerTo.x), from.y + DeltaAngle(from.y, eulerTo.y),
                from.z + DeltaAngle(from.z, eulerTo.z)};
  return Begin(Kind::kRotate, object, from, to, seconds);
}

// The axis rides in `from`, the angle in `to.x`.
TweenRef Tweener::RotateAroundLocal(SceneObject& object, Vec3 axis, float degrees, float seconds) {
  return Begin(Kind::kRotateAround, object, axis, {degrees, 0, 0}, seconds);
}

TweenRef Tweener::Scale(SceneObject& object, Vec3 to, float seconds) {
  return Begin(Kind::kScale, object, object.GetNode().LocalScale(), to, seconds);
}

void Tweener::Cancel(SceneObject& object) {
  for (Tween& t : tweens_)
    if (t.object.Get() == &object && !t.dead) {
      t.dead = true;
      dirty_ = true;
    }
}

bool Tweener::IsTweening(const SceneObject& object) const {
  for (const Tween& t : tweens_)
    if (t.object.Get() == &object && !t.dead) return true;
  return false;
}

size_t Tweener::RunningCount() const {
  size_t n = 0;
  for (const Tween& t : tweens_)
    n += t.dead ? 0 : 1;
  return n;
}

void Tweener::Clear() {
  if (updating_) {
    // From a callback: the running update still walks the list, so end them in place.
    for (Tween& t : tweens_)
      t.dead = true;
    dirty_ = true;
    return;
  }
  tweens_.clear();
  dirty_ = false;
}

bool Tweener::Apply(Tween& t, float f) {
  SceneObject* o = t.object.Get();
  if (!o) return false;
  Node& n = o->GetNode();
  switch (t.kind) {
    case Kind::kFloat:
      if (t.onUpdate) t.onUpdate(t.from.x + (t.to.x - t.from.x) * f);
      break;
    case Kind::kMove:
      n.SetPosition(LerpUnclamped(t.from, t.to, f));
      break;
    case Kind::kMoveTo:
      // Follows the target while it moves; keeps its last place once it is gone.
      if (SceneObject* target = t.target.Get()) t.to = target->GetNode().Position();
      n.SetPosition(LerpUnclamped(t.from, t.to, f));
      break;
    case Kind::kMoveLocal:
      n.SetLocalPosition(LerpUnclamped(t.from, t.to, f));
      break;
    case Kind::kMoveLocalY: {
      Vec3 p = n.LocalPosition();
      p.y = t.from.x + (t.to.x - t.from.x) * f;
      n.SetLocalPosition(p);
      break;
    }
    case Kind::kRotate:
      n.SetEuler(LerpUnclamped(t.from, t.to, f));
      break;
    case Kind::kRotateAround: {
      float angle = t.to.x * f;
      n.Rotate(t.from, angle - t.applied, Space::kSelf);
      t.applied = angle;
      break;
    }
    case Kind::kScale:
      n.SetLocalScale(LerpUnclamped(t.from, t.to, f));
      break;
  }
  return true;
}

void Tweener::Update(double dt) {
  // Tweens begun from a callback join at the next update.
  const size_t n = tweens_.size();
  updating_ = true;
  for (size_t i = 0; i < n; ++i) {
    if (tweens_[i].dead) continue;
    bool finished = false;
    float f;
    {
      Tween& t = tweens_[i];
      const double duration = t.duration;
      t.elapsed = std::min(t.elapsed + dt, duration);
      // Frame times do not add up exactly (30 frames of 1/60 s sum to just under 0.5 s): a
      // tween that close to its end is at its end, on the frame a player expects.
      if (t.elapsed + kTimeTolerance >= duration) t.elapsed = duration;
      float linear = t.duration > 0 ? static_cast<float>(t.elapsed / duration) : 1.0f;
      bool atEnd = t.elapsed >= duration;
      float phase = t.forward ? linear : 1.0f - linear;
      f = atEnd ? (t.forward ? 1.0f : 0.0f) : ApplyEase(t.ease, phase);
      if (atEnd) {
        if (t.pingPong && t.duration > 0) {
          t.forward = !t.forward;
          t.elapsed = 0;
        } else {
          finished = true;
        }
      }
    }
    // The callbacks may begin tweens and so move the vector: index, never a held reference.
    if (!Apply(tweens_[i], f)) {
      tweens_[i].dead = true;
      dirty_ = true;
      continue;
    }
    if (finished && !tweens_[i].dead) {
      tweens_[i].dead = true;
      dirty_ = true;
      if (tweens_[i].onComplete) {
        auto done = std::move(tweens_[i].onComplete);
        done();
      }
    }
  }
  updating_ = false;
  if (dirty_) {
    tweens_.erase(
        std::remove_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return t.dead; }),
        tweens_.end());
    dirty_ = false;
  }
}

}  // namespace platform
