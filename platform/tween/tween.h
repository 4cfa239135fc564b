#pragma once
// Tweens: changes of a float, a position, a rotation or a scale over a number of seconds, run by
// one Update per frame from the host. Each update adds the frame time to the elapsed time and
// holds it at the duration, so the last update delivers exactly the end value; a 0-second tween
// delivers its end value once, at the next update. A tween's start value is captured when it is
// begun. Tweens are tied to a scene object: cancelling that object's tweens, or destroying it,
// ends them without their completion calls.
#include <cstdint>
#include <vector>

#include "platform/core/inline_function.h"
#include "platform/core/ref.h"
#include "platform/core/time.h"
#include "platform/math/vec3.h"

namespace platform {

enum class Ease : uint8_t { kLinear, kInCubic, kInSine };

// Callbacks live inside the tween, so beginning one during play does not allocate.
using UpdateFn = InlineFunction<void(float)>;
using CompleteFn = InlineFunction<void()>;

float ApplyEase(Ease ease, float t);

class Tweener;

// A begun tween, to set its options right after beginning it.
class TweenRef {
 public:
  TweenRef() = default;
  TweenRef& SetEase(Ease ease);
  TweenRef& SetLoopPingPong();  // back and forth without end
  TweenRef& OnComplete(CompleteFn fn);
  uint64_t Id() const { return id_; }
  bool Running() const;

 private:
  friend class Tweener;
  TweenRef(Tweener* t, uint64_t id) : tweener_(t), id_(id) {}
  Tweener* tweener_ = nullptr;
  uint64_t id_ = 0;
};

class Tweener {
 public:
  Tweener();

  TweenRef Float(SceneObject& owner, float from, float to, float seconds, UpdateFn onUpdate);
  TweenRef Move(SceneObject& object, Vec3 to, float seconds);
  TweenRef Move(SceneObject& object, SceneObject& target, float seconds);
  TweenRef MoveLocal(SceneObject& object, Vec3 to, float seconds);
  TweenRef MoveLocalY(SceneObject& object, float y, float seconds);
  TweenRef Rotate(SceneObject& object, Vec3 eulerTo, float seconds);
  TweenRef RotateAroundLocal(SceneObject& object, Vec3 axis, float degrees, float seconds);
  TweenRef Scale(SceneObject& object, Vec3 to, float seconds);

  // Ends every tween of the object without completion calls.
  void Cancel(SceneObject& object);
  bool IsTweening(const SceneObject& object) const;

  // Advances every tween begun before this call by dt.
  void Update(double dt);
  void Clear();
  size_t RunningCount() const;

 private:
  friend class TweenRef;
  enum class Kind : uint8_t {
    kFloat,
    kMove,
    kMoveTo,
    kMoveLocal,
    kMoveLocalY,
    kRotate,
    kRotateAround,
    kScale
  };
  // A tween's state in arrays, each read only by what needs it: an update walks the timing and
  // a float tween's call or a node tween's ends, in the order the tweens were begun.
  struct Timing {
    double elapsed = 0;  // summed in double: 60 float steps of 1/60 s fall short of 1 s
    float duration = 0;
    float from = 0, to = 0;  // a float tween's ends (and a local height's)
    Kind kind = Kind::kFloat;
    Ease ease = Ease::kLinear;
    bool forward = true;
    bool pingPong = false;
    // The object as last resolved: good while its table has released no handle since.
    SceneObject* live = nullptr;
  };
  struct Ends {
    Vec3 from, to;
    float applied = 0;  // rotate-around: the angle already turned
  };
  // Read once a tween ends, after a release, or by the calls that look tweens up.
  struct Rest {
    ObjectRef object;
    ObjectRef target;
    CompleteFn onComplete;
  };

  TweenRef Begin(Kind kind, SceneObject& object, Vec3 from, Vec3 to, float seconds);
  // The index of a running tween, or npos.
  size_t FindTween(uint64_t id) const;
  void Kill(size_t i) {
    dead_[i] = 1;
    dirty_ = true;
  }
  // Moves, turns or scales the tween's node (a float tween's call is Update's).
  void Apply(size_t i, Node& n, float f);
  void Compact();

  std::vector<uint64_t> ids_;
  std::vector<uint8_t> dead_;
  std::vector<Timing> timing_;
  std::vector<UpdateFn> updates_;
  std::vector<Ends> ends_;
  std::vector<Rest> rest_;
  // The table of every tween's object while they share one (mixed_ once they do not), and its
  // count of releases when the live pointers were last resolved: while it stands, an update
  // reads them and resolves no handle.
  SharedHandleTable table_;
  uint64_t releases_ = 0;
  bool mixed_ = false;
  uint64_t nextId_ = 1;
  bool dirty_ = false;
  bool updating_ = false;
};

}  // namespace platform
