#pragma once
// Timed sequences: steps with waits between them, written as C++20 coroutines.
//
//   platform::Sequence WinDelay() {
//     inGamePanel->SetActive(false);
//     co_await platform::WaitSeconds(1);
//     ...
//   }
//   platform::BeginSequence(*this, WinDelay());
//
// The first step runs at once inside BeginSequence. A wait resumes from the scheduler between
// frames. A sequence belongs to the behaviour it was begun on and ends for good when that
// behaviour's object becomes inactive or is destroyed.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "platform/core/ref.h"

namespace platform {

class Scheduler;

// Coroutine frames come from a free list, so sequences begun during play do not reach the heap
// once the level has warmed up.
void* AllocateSequenceFrame(size_t size);
void FreeSequenceFrame(void* p, size_t size);

class Sequence {
 public:
  struct promise_type {
    Scheduler* scheduler = nullptr;
    Ref<Behaviour> owner;
    uint32_t ownerEpoch = 0;

    Sequence get_return_object() {
      return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { throw; }
    static void* operator new(size_t size) { return AllocateSequenceFrame(size); }
    static void operator delete(void* p, size_t size) { FreeSequenceFrame(p, size); }
  };
  using CoHandle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(CoHandle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = o.handle_;
      o.handle_ = {};
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { Reset(); }

  CoHandle Release() {
    CoHandle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  CoHandle handle_;
};

// `co_await WaitSeconds(s)`: resume at the first sequence step at least s seconds from now.
// A wait of 0 resumes on the next frame's sequence step.
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::CoHandle h) const;
  void await_resume() const noexcept {}
};

class Scheduler {
 public:
  // Room for the level's sequences up front, so beginning one during play does not allocate.
  Scheduler() {
    heap_.reserve(256);
    due_.reserve(256);
  }
  ~Scheduler() { Clear(); }
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs the first step now. Returns false when the owner's object is inactive (the sequence
  // does not start) or the sequence finished within that first step.
  bool Begin(Behaviour& owner, Sequence sequence);

  // Resumes every sequence whose wait has ended by `now`, in the order they are due (ties in
  // the order they began waiting). Sequences that start waiting during this call wait for the
  // next one.
  void RunDue(double now);
  double Now() const { return now_; }
  void SetNow(double now) { now_ = now; }

  // Room for n sequences waiting at once, for a level that begins more than the usual few
  // hundred together: made when it is read, so beginning them during play does not allocate.
  void Reserve(size_t n) {
    heap_.reserve(n);
    due_.reserve(n);
  }

  // Ends every waiting sequence without resuming it (scene switch, shutdown).
  void Clear();
  size_t WaitingCount() const { return heap_.size(); }

 private:
  friend struct WaitSeconds;
  struct Entry {
    double wake;
    uint64_t order;
    Sequence::CoHandle handle;
  };
  static bool Later(const Entry& a, const Entry& b) {
    return a.wake != b.wake ? a.wake > b.wake : a.order > b.order;
  }
  void Schedule(Sequence::CoHandle h, double wake);
  bool OwnerStillActive(const Sequence::promise_type& p) const;
  void Step(Sequence::CoHandle h);

  std::vector<Entry> heap_;
  std::vector<Sequence::CoHandle> due_;
  Sequence::CoHandle running_;
  bool clearRequested_ = false;
  double now_ = 0;
  uint64_t order_ = 0;
};

// Begins a sequence on a behaviour with the scheduler its scene's host provides.
bool BeginSequence(Behaviour& owner, Sequence sequence);

}  // namespace platform
