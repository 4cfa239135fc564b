/*
 * Keeps each tween as one index shared by six parallel arrays, so code that adds, moves or drops a
 * tween must touch all six. Begin appends an entry, Update advances and applies the entries in
 * order, Kill only marks one dead, and Compact closes the gaps once the walk is over, so indices
 * hold still while callbacks run. Callers hold an id that is looked up again on each use; ids
 * count up even across Clear, so a TweenRef to an ended tween finds nothing and its setters do
 * nothing.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/math/mathf.h"
#include "platform/math/quat.h"
#include "platform/math/trig.h"

namespace platform {

// Phase 0 gives 0; halfway, kInCubic gives 0.125 and kInSine about 0.29. Update skips this at a
// tween's end, so rounding in the curve cannot miss the end value.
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
  if (!tweener_) return *this;
  if (const size_t i = tweener_->FindTween(id_); i != SIZE_MAX) tweener_->timing_[i].ease = ease;
  return *this;
}
TweenRef& TweenRef::SetLoopPingPong() {
  if (!tweener_) return *this;
  if (const size_t i = tweener_->FindTween(id_); i != SIZE_MAX)
    tweener_->timing_[i].pingPong = true;
  return *this;
}
// Replaces an earlier completion call. A ping-pong tween with a duration above 0 never finishes,
// so its completion call never runs.
TweenRef& TweenRef::OnComplete(CompleteFn fn) {
  if (!tweener_) return *this;
  if (const size_t i = tweener_->FindTween(id_); i != SIZE_MAX)
    tweener_->rest_[i].onComplete = std::move(fn);
  return *this;
}
// False as soon as the tween is marked dead, even while its entry still waits for Compact.
bool TweenRef::Running() const {
  return tweener_ && tweener_->FindTween(id_) != SIZE_MAX;
}

Tweener::Tweener() {
  constexpr size_t kRoom = 256;
  ids_.reserve(kRoom);
  dead_.reserve(kRoom);
  timing_.reserve(kRoom);
  updates_.reserve(kRoom);
  ends_.reserve(kRoom);
  rest_.reserve(kRoom);
}

// From the newest: options are set right after beginning.
size_t Tweener::FindTween(uint64_t id) const {
  for (size_t i = ids_.size(); i-- > 0;)
    if (ids_[i] == id) return dead_[i] ? SIZE_MAX : i;
  return SIZE_MAX;
}

// Every kind of tween starts here; callers may then fill the new entry through back(), since it
// was just appended.
TweenRef Tweener::Begin(Kind kind, SceneObject& object, Vec3 from, Vec3 to, float seconds) {
  const uint64_t id = nextId_++;
  ObjectRef ref(&object);
  if (object.GetHandle()) {
    const SharedHandleTable& table = object.GetScene().Handles();
    // The first object with a handle sets the table and its release count. A later tween leaves
    // the count alone: if something was released in between, the next Update sees the difference
    // and resolves every object again.
    if (!table_) {
      table_ = table;
      releases_ = table->Releases();
    } else if (!(table_ == table)) {
      mixed_ = true;
    }
  }
  Timing t;
  t.kind = kind;
  t.from = from.x;
  t.to = to.x;
  // Negative seconds become 0, and so does NaN, because the comparison inside std::max is then
  // false.
  t.duration = std::max(0.0f, seconds);
  t.live = ref.Get();
  ids_.push_back(id);
  dead_.push_back(0);
  timing_.push_back(t);
  // Left empty for tweens without an update call, to keep the arrays the same length.
  updates_.emplace_back();
  ends_.push_back({from, to, 0});
  rest_.push_back({std::move(ref), {}, {}});
  return TweenRef(this, id);
}

TweenRef Tweener::Float(SceneObject& owner, float from, float to, float seconds,
                        UpdateFn onUpdate) {
  TweenRef r = Begin(Kind::kFloat, owner, {from, 0, 0}, {to, 0, 0}, seconds);
  updates_.back() = std::move(onUpdate);
  return r;
}

TweenRef Tweener::Move(SceneObject& object, Vec3 to, float seconds) {
  return Begin(Kind::kMove, object, object.GetNode().Position(), to, seconds);
}

TweenRef Tweener::Move(SceneObject& object, SceneObject& target, float seconds) {
  TweenRef r = Begin(Kind::kMoveTo, object, object.GetNode().Position(),
                     target.GetNode().Position(), seconds);
  rest_.back().target = &target;
  return r;
}

TweenRef Tweener::MoveLocal(SceneObject& object, Vec3 to, float seconds) {
  return Begin(Kind::kMoveLocal, object, object.GetNode().LocalPosition(), to, seconds);
}

TweenRef Tweener::MoveLocalY(SceneObject& object, float y, float seconds) {
  // The heights go in x because Timing keeps only the x of both ends, and Apply reads them from
  // there.
  return Begin(Kind::kMoveLocalY, object, {object.GetNode().LocalPosition().y, 0, 0}, {y, 0, 0},
               seconds);
}

// Each angle turns the short way from where it starts: 350 to 10 is a turn of 20 degrees.
TweenRef Tweener::Rotate(SceneObject& object, Vec3 eulerTo, float seconds) {
  const Vec3 from = object.GetNode().Euler();
  // The end is kept as start plus turn, so 350 to 10 is stored as 350 to 370 and interpolates
  // forward.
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

// Matches the object a tween is tied to, not the target it moves towards. Entries are only marked,
// so this may be called from a callback.
void Tweener::Cancel(SceneObject& object) {
  for (size_t i = 0; i < rest_.size(); ++i)
    if (!dead_[i] && rest_[i].object.Get() == &object) Kill(i);
}

bool Tweener::IsTweening(const SceneObject& object) const {
  for (size_t i = 0; i < rest_.size(); ++i)
    if (!dead_[i] && rest_[i].object.Get() == &object) return true;
  return false;
}

size_t Tweener::RunningCount() const {
  size_t n = 0;
  for (uint8_t d : dead_)
    n += d ? 0 : 1;
  return n;
}

void Tweener::Clear() {
  if (updating_) {
    // From a callback: the running update still walks the list, so end them in place.
    for (uint8_t& d : dead_)
      d = 1;
    dirty_ = true;
    return;
  }
  ids_.clear();
  dead_.clear();
  timing_.clear();
  updates_.clear();
  ends_.clear();
  rest_.clear();
  dirty_ = false;
  table_ = {};
  mixed_ = false;
}

void Tweener::Apply(size_t i, Node& n, float f) {
  const Timing& t = timing_[i];
  switch (t.kind) {
    case Kind::kFloat:
      break;  // in Update
    case Kind::kMove:
      n.SetPosition(LerpUnclamped(ends_[i].from, ends_[i].to, f));
      break;
    case Kind::kMoveTo: {
      // Follows the target while it moves; keeps its last place once it is gone.
      Ends& e = ends_[i];
      if (SceneObject* target = rest_[i].target.Get()) e.to = target->GetNode().Position();
      n.SetPosition(LerpUnclamped(e.from, e.to, f));
      break;
    }
    case Kind::kMoveLocal:
      n.SetLocalPosition(LerpUnclamped(ends_[i].from, ends_[i].to, f));
      break;
    case Kind::kMoveLocalY: {
      // x and z are read afresh each time, so other movement on those axes survives.
      Vec3 p = n.LocalPosition();
      p.y = t.from + (t.to - t.from) * f;
      n.SetLocalPosition(p);
      break;
    }
    case Kind::kRotate:
      n.SetEuler(LerpUnclamped(ends_[i].from, ends_[i].to, f));
      break;
    case Kind::kRotateAround: {
      Ends& e = ends_[i];
      // Only the difference from the last angle is turned: for 90 degrees, f going from 0.25 to
      // 0.5 turns 45 - 22.5 = 22.5. On the way back the difference is negative.
      float angle = e.to.x * f;
      n.Rotate(e.from, angle - e.applied, Space::kSelf);
      e.applied = angle;
      break;
    }
    case Kind::kScale:
      n.SetLocalScale(LerpUnclamped(ends_[i].from, ends_[i].to, f));
      break;
  }
}

void Tweener::Update(double dt) {
  // Tweens begun from a callback join at the next update.
  const size_t n = timing_.size();
  // Handles resolved again only after a release.
  const HandleTable* table = mixed_ ? nullptr : table_.Get();
  if (table && table->Releases() != releases_) {
    for (size_t i = 0; i < n; ++i)
      timing_[i].live = rest_[i].object.Get();
    releases_ = table->Releases();
  }
  updating_ = true;
  for (size_t i = 0; i < n; ++i) {
    if (dead_[i]) continue;
    bool finished = false;
    float f;
    {
      Timing& t = timing_[i];
      const double duration = t.duration;
      // Time past the end is dropped, so a ping-pong tween starts its next pass at 0.
      t.elapsed = std::min(t.elapsed + dt, duration);
      // Frame times do not add up exactly (30 frames of 1/60 s sum to just under 0.5 s): a
      // tween that close to its end is at its end, on the frame a player expects.
      if (t.elapsed + kTimeTolerance >= duration) t.elapsed = duration;
      float linear = t.duration > 0 ? static_cast<float>(t.elapsed / duration) : 1.0f;
      bool atEnd = t.elapsed >= duration;
      // The way back retraces the same curve: a quarter into it the phase is 0.75, which kInCubic
      // turns into about 0.42.
      float phase = t.forward ? linear : 1.0f - linear;
      f = atEnd ? (t.forward ? 1.0f : 0.0f) : ApplyEase(t.ease, phase);
      if (atEnd) {
        // A ping-pong of 0 seconds would flip on each update, so it finishes like a plain tween.
        if (t.pingPong && t.duration > 0) {
          t.forward = !t.forward;
          t.elapsed = 0;
        } else {
          finished = true;
        }
      }
    }
    // A callback may destroy objects at once (an unload): from then on, each handle is asked.
    SceneObject* o =
        table && table->Releases() == releases_ ? timing_[i].live : rest_[i].object.Get();
    if (!o) {
      Kill(i);
      continue;
    }
    // The callbacks may begin tweens and so move the arrays: index, never a held reference, and
    // nothing of them read after a call.
    if (const Timing& t = timing_[i]; t.kind == Kind::kFloat) {
      if (const UpdateFn& fn = updates_[i]) fn(t.from + (t.to - t.from) * f);
    } else {
      Apply(i, o->GetNode(), f);
    }
    // The update call may have cancelled this tween or cleared them all; then no completion call
    // is made.
    if (finished && !dead_[i]) {
      Kill(i);
      if (rest_[i].onComplete) {
        // Moved out first, since the call may begin tweens and reallocate rest_.
        auto done = std::move(rest_[i].onComplete);
        done();
      }
    }
  }
  updating_ = false;
  if (dirty_) Compact();
}

// Keeps the order of the living: with the middle of three dead, entry 2 moves to index 1 and the
// arrays shrink to two.
void Tweener::Compact() {
  size_t w = 0;
  for (size_t r = 0; r < dead_.size(); ++r) {
    if (dead_[r]) continue;
    if (w != r) {
      ids_[w] = ids_[r];
      dead_[w] = dead_[r];
      timing_[w] = timing_[r];
      updates_[w] = std::move(updates_[r]);
      ends_[w] = ends_[r];
      rest_[w] = std::move(rest_[r]);
    }
    ++w;
  }
  // With no tween left, the next Begin may take up another table.
  if (w == 0) {
    table_ = {};
    mixed_ = false;
  }
  ids_.resize(w);
  dead_.resize(w);
  timing_.resize(w);
  updates_.resize(w);
  ends_.resize(w);
  rest_.resize(w);
  dirty_ = false;
}

}  // namespace platform
