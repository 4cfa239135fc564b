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
  Tweener() { tweens_.reserve(256); }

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
  struct Tween {
    uint64_t id = 0;
    Kind kind = Kind::kFloat;
    Ease ease = Ease::kLinear;
    bool pingPong = false;
    bool forward = true;
    bool dead = false;
    ObjectRef object;
    ObjectRef target;
    float duration = 0;
    double elapsed = 0;  // summed in double: 60 float steps of 1/60 s fall short of 1 s
    Vec3 from, to;
    float applied = 0;  // rotate-around: the angle already turned
    UpdateFn onUpdate;
    CompleteFn onComplete;
  };
  TweenRef Begin(Kind kind, SceneObject& object, Vec3 from, Vec3 to, float seconds);
  TweenRef Add(Tween t);
  Tween* FindTween(uint64_t id);
  // Returns false when the tween's object is gone.
  bool Apply(Tween& t, float f);

  std::vector<Tween> tweens_;
  uint64_t nextId_ = 1;
  bool dirty_ = false;
  bool updating_ = false;
};

}  // namespace platform
