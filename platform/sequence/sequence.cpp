#include "platform/sequence/sequence.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include "platform/core/scene.h"

namespace platform {

namespace {
// Size classes of 64 bytes; a freed frame goes back on its class's list.
constexpr size_t kClass = 64;
constexpr size_t kClasses = 32;
struct FreeNode {
  FreeNode* next;
};
FreeNode* freeLists[kClasses] = {};
}  // namespace

void* AllocateSequenceFrame(size_t size) {
  size_t c = (size + kClass - 1) / kClass;
  if (c < kClasses && freeLists[c]) {
    FreeNode* n = freeLists[c];
    freeLists[c] = n->next;
    return n;
  }
  size_t bytes = c < kClasses ? c * kClass : size;
  void* p = std::malloc(bytes);
  if (!p) throw std::bad_alloc();
  return p;
}

void FreeSequenceFrame(void* p, size_t size) {
  size_t c = (size + kClass - 1) / kClass;
  if (c >= kClasses) {
    std::free(p);
    return;
  }
  auto* n = static_cast<FreeNode*>(p);
  n->next = freeLists[c];
  freeLists[c] = n;
}

void WaitSeconds::await_suspend(Sequence::CoHandle h) const {
  Scheduler* s = h.promise().scheduler;
  // A float wait sits up to half a float step above the decimal it was written as (0.1f is a
  // hair over 0.1), which would cost a whole frame on the frame that reaches the decimal time.
  double wait = static_cast<double>(seconds);
  wait -= std::fabs(wait) * (std::numeric_limits<float>::epsilon() / 2);
  s->Schedule(h, s->Now() + wait);
}

bool Scheduler::Begin(Behaviour& owner, Sequence sequence) {
  Sequence::CoHandle h = sequence.Release();
  if (!h) return false;
  if (!owner.GetObject().ActiveInScene() || owner.GetObject().PendingDestroy()) {
    h.destroy();
    return false;
  }
  auto& p = h.promise();
  p.scheduler = this;
  p.owner = &owner;
  p.ownerEpoch = owner.DeactivationCount();
  h.resume();
  if (h.done()) {
    h.destroy();
    return false;
  }
  return true;
}

void Scheduler::Schedule(Sequence::CoHandle h, double wake) {
  heap_.push_back({wake, order_++, h});
  std::push_heap(heap_.begin(), heap_.end(), Later);
}

bool Scheduler::OwnerStillActive(const Sequence::promise_type& p) const {
  const Behaviour* b = p.owner.Get();
  return b && b->DeactivationCount() == p.ownerEpoch && b->GetObject().ActiveInScene();
}

void Scheduler::RunDue(double now) {
  now_ = now;
  // A small slack so that a 1 s wait started at t resumes at t + 1 even when the frame times
  // summed to a hair below it.
  const double limit = now + 1e-9;
  due_.clear();
  while (!heap_.empty() && heap_.front().wake <= limit) {
    std::pop_heap(heap_.begin(), heap_.end(), Later);
    due_.push_back(heap_.back().handle);
    heap_.pop_back();
  }
  for (size_t i = 0; i < due_.size(); ++i) {
    if (clearRequested_) {
      due_[i].destroy();
      continue;
    }
    Step(due_[i]);
  }
  due_.clear();
  if (clearRequested_) {
    clearRequested_ = false;
    Clear();
  }
}

void Scheduler::Step(Sequence::CoHandle h) {
  if (!OwnerStillActive(h.promise())) {
    h.destroy();
    return;
  }
  running_ = h;
  h.resume();
  running_ = {};
  // One that waits again is in the heap, which a requested clear empties after this step.
  if (h.done()) h.destroy();
}

void Scheduler::Clear() {
  if (running_ || !due_.empty()) {
    // From inside a sequence step: the frames in use are destroyed once RunDue has them back.
    clearRequested_ = true;
    return;
  }
  for (Entry& e : heap_)
    e.handle.destroy();
  heap_.clear();
  for (auto h : due_)
    h.destroy();
  due_.clear();
}

bool BeginSequence(Behaviour& owner, Sequence sequence) {
  return owner.GetScene().GetServices().Get<Scheduler>().Begin(owner, std::move(sequence));
}

}  // namespace platform
