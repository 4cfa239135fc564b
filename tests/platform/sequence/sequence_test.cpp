/*
 * Drives coroutine sequences frame by frame and checks on which frame each step runs, in what
 * order sequences due together resume, and what ends them early. A test begins sequences on an
 * owner behaviour, advances the frame driver, then compares a shared trace of stamped steps with
 * an exact list. The trace also counts destroyed coroutine frames, which shows that a sequence was
 * really freed and not merely left unresumed. Frame 0 is the time before the first step of the
 * driver.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sequence/sequence.h"
#include "tests/platform/core/frame_driver.h"

namespace platform_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Owner : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TestOwner";
};

// Runs a hook once, from the frame step of a given frame.
class AtFrame : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TestAtFrame";
  void OnFrame() override {
    // The match is exact, so the hook must be registered before its frame is stepped; later it
    // would not fire at all.
    if (fn && GetScene().Clock().frame == frame) fn();
  }
  uint64_t frame = 0;
  std::function<void()> fn;
};

// What the sequences did, as "<name>.<step>@<frame>", and how many of their frames were freed.
struct Trace {
  const platform::FrameClock* clock = nullptr;
  std::vector<std::string> steps;
  int freed = 0;
  void Note(const std::string& what) { steps.push_back(what + "@" + std::to_string(clock->frame)); }
};

// Lives in the coroutine frame: its destructor tells that the frame was destroyed.
struct FreedMark {
  explicit FreedMark(int* n) : count(n) {}
  ~FreedMark() { ++*count; }
  int* count;
};

// Notes step 0, then step i after the i-th wait.
platform::Sequence Steps(Trace* t, std::string name, std::vector<float> waits) {
  // Constructed only once the body starts running, so a sequence that is refused before its first
  // step does not add to freed.
  FreedMark mark(&t->freed);
  t->Note(name + ".0");
  // With no waits the body never suspends and ends within its first step. The name and waits are
  // taken by value because they must live in the coroutine frame, past the caller's temporaries.
  for (size_t i = 0; i < waits.size(); ++i) {
    co_await platform::WaitSeconds{waits[i]};
    t->Note(name + "." + std::to_string(i + 1));
  }
}

class Sequences : public ::testing::Test {
 protected:
  Sequences() { trace.clock = &f.clock; }
  Owner& MakeOwner(const std::string& name, platform::SceneObject* parent = nullptr) {
    return scene.AddBehaviour<Owner>(scene.CreateObject(name, parent));
  }
  // Runs fn from the frame step of the given frame.
  void At(uint64_t frame, std::function<void()> fn) {
    // The hook sits on an object of its own, so switching an owner off does not silence it.
    AtFrame& a = scene.AddBehaviour<AtFrame>(scene.CreateObject("At"));
    a.frame = frame;
    a.fn = std::move(fn);
  }

  FrameDriver f;
  platform::Scene& scene = f.scene;
  Trace trace;
};

TEST_F(Sequences, FirstStepRunsInsideBegin) {
  Owner& owner = MakeOwner("A");
  EXPECT_TRUE(platform::BeginSequence(owner, Steps(&trace, "a", {1.0f})));
  EXPECT_THAT(trace.steps, ElementsAre("a.0@0"));
  EXPECT_EQ(f.scheduler.WaitingCount(), 1u);

  // Done within its first step: reported as not running, and already freed.
  EXPECT_FALSE(f.scheduler.Begin(owner, Steps(&trace, "b", {})));
  EXPECT_THAT(trace.steps, ElementsAre("a.0@0", "b.0@0"));
  // Only "b" has ended; "a" is still suspended in its one-second wait.
  EXPECT_EQ(trace.freed, 1);
  EXPECT_EQ(f.scheduler.WaitingCount(), 1u);
}

struct WaitCase {
  const char* name;
  double dt;
  float wait;
  uint64_t beginFrame;  // 0: before the first frame, as during a load
  uint64_t resumeFrame;
  friend void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }
};

class WaitLength : public Sequences, public ::testing::WithParamInterface<WaitCase> {};

// The clock is frames × dt, so the frame on which now reaches begin + wait is known exactly;
// one frame early or late is a fault.
TEST_P(WaitLength, ResumesOnTheFrameTheClockReachesTheEnd) {
  const WaitCase& c = GetParam();
  // Must be set before the first step, since the expected frames count steps of this length.
  f.dt = c.dt;
  Owner& owner = MakeOwner("A");
  auto begin = [&] { platform::BeginSequence(owner, Steps(&trace, "a", {c.wait})); };
  // The first step of the driver is already frame 1, so a hook set for frame 0 would not fire;
  // those cases begin directly.
  if (c.beginFrame == 0)
    begin();
  else
    At(c.beginFrame, begin);
  // Stops at the second note, or five frames after the expected one, so a sequence that never
  // resumes fails instead of looping forever. A slightly late one still shows its actual frame.
  while (trace.steps.size() < 2 && f.clock.frame < c.resumeFrame + 5)
    f.Step();
  EXPECT_THAT(trace.steps, ElementsAre("a.0@" + std::to_string(c.beginFrame),
                                       "a.1@" + std::to_string(c.resumeFrame)));
}

// Expected frame is beginFrame + wait / dt: 12.35 s at 60 frames per second is 741 frames, and 3 +
// 741 = 744. The waits are floats and some lie just above their decimal value: 0.1f is about
// 0.1000000015, while six frames give 0.1. Comparing the two exactly would resume on frame 7, so
// these cases require that rounding to be absorbed.
INSTANTIATE_TEST_SUITE_P(Cases, WaitLength,
                         ::testing::Values(WaitCase{"OneSecondAtLoad", 1.0 / 60, 1.0f, 0, 60},
                                           WaitCase{"OneSecondInPlay", 1.0 / 60, 1.0f, 10, 70},
                                           WaitCase{"HalfSecond", 1.0 / 60, 0.5f, 7, 37},
                                           WaitCase{"TenthOfASecond", 1.0 / 60, 0.1f, 0, 6},
                                           WaitCase{"TenthFrames", 0.1, 0.3f, 0, 3},
                                           WaitCase{"LongWait", 1.0 / 60, 12.35f, 3, 744}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sequences, InactiveOwnerDoesNotStart) {
  platform::SceneObject& parent = scene.CreateObject("P");
  Owner& own = MakeOwner("Own");
  Owner& underParent = MakeOwner("Child", &parent);
  own.GetObject().SetActive(false);
  // The child's own flag stays on; only its parent is off, so the refusal has to come from the
  // state of the whole chain.
  parent.SetActive(false);

  EXPECT_FALSE(platform::BeginSequence(own, Steps(&trace, "a", {0.1f})));
  EXPECT_FALSE(platform::BeginSequence(underParent, Steps(&trace, "b", {0.1f})));
  EXPECT_THAT(trace.steps, IsEmpty());
  EXPECT_EQ(f.scheduler.WaitingCount(), 0u);
}

struct StopCase {
  const char* name;
  // What happens to the owner at frames 10 (off) and 20 (on again).
  std::function<void(platform::Scene&, Owner&, bool on)> set;
  bool stops;
  friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

class OwnerLeaves : public Sequences, public ::testing::WithParamInterface<StopCase> {};

TEST_P(OwnerLeaves, EndsTheSequenceForGood) {
  const StopCase& c = GetParam();
  platform::SceneObject& parent = scene.CreateObject("P");
  Owner& owner = MakeOwner("A", &parent);
  // The steps are due at frames 60 and 120. The owner is off only from frame 10 to 20, so a check
  // made just when the wait ends would find it active again and miss the gap.
  platform::BeginSequence(owner, Steps(&trace, "a", {1.0f, 1.0f}));
  f.Steps(10);
  c.set(scene, owner, false);
  f.Steps(10);
  c.set(scene, owner, true);
  // Reaches frame 150, past both due frames, so a sequence that wrongly survived would show up in
  // the trace.
  f.Steps(130);

  if (c.stops) {
    EXPECT_THAT(trace.steps, ElementsAre("a.0@0"));
  } else {
    EXPECT_THAT(trace.steps, ElementsAre("a.0@0", "a.1@60", "a.2@120"));
  }
  // One in either case: destroyed early when the owner left, or freed after running to its end.
  EXPECT_EQ(trace.freed, 1);
  EXPECT_EQ(f.scheduler.WaitingCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, OwnerLeaves,
    ::testing::Values(
        StopCase{"OwnFlag",
                 [](platform::Scene&, Owner& o, bool on) { o.GetObject().SetActive(on); }, true},
        StopCase{"ParentFlag",
                 [](platform::Scene&, Owner& o, bool on) { o.GetObject().Parent()->SetActive(on); },
                 true},
        StopCase{"Destroyed",
                 [](platform::Scene& s, Owner& o, bool on) {
                   // The second call comes ten frames after the destruction and must not touch the
                   // owner.
                   if (!on) s.Destroy(o.GetObject());
                 },
                 true},
        // Only the object's state counts: a disabled behaviour keeps its sequences.
        StopCase{"BehaviourDisabled", [](platform::Scene&, Owner& o, bool on) { o.SetEnabled(on); },
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sequences, BegunAgainAfterReactivationRunsNormally) {
  Owner& owner = MakeOwner("A");
  platform::BeginSequence(owner, Steps(&trace, "old", {1.0f}));
  // Off and on again with no frame in between: "old" must end at the switch itself, as no later
  // step could notice it.
  owner.GetObject().SetActive(false);
  owner.GetObject().SetActive(true);
  platform::BeginSequence(owner, Steps(&trace, "new", {1.0f}));
  f.Steps(61);
  EXPECT_THAT(trace.steps, ElementsAre("old.0@0", "new.0@0", "new.1@60"));
}

TEST_F(Sequences, SequencesDueTogetherResumeInTheOrderTheyBeganWaiting) {
  std::vector<Owner*> owners;
  for (int i = 0; i < 8; ++i)
    owners.push_back(&MakeOwner("O" + std::to_string(i)));
  std::vector<std::string> expected;
  // Scrambled against the order in which the owners were created, so resuming by owner order would
  // fail.
  for (int i : {5, 2, 7, 0, 3, 6, 1, 4}) {
    platform::BeginSequence(*owners[i], Steps(&trace, "s" + std::to_string(i), {1.0f}));
    expected.push_back("s" + std::to_string(i) + ".1@60");
  }
  trace.steps.clear();
  f.Steps(60);
  EXPECT_EQ(trace.steps, expected);
}

TEST_F(Sequences, ASecondWaitQueuesBehindOneBegunEarlierInTheSameFrame) {
  Owner& a = MakeOwner("A");
  Owner& b = MakeOwner("B");
  platform::BeginSequence(a, Steps(&trace, "a", {0.5f, 0.5f}));
  // At frame 30 B begins waiting in the frame step, before A resumes and waits again.
  At(30, [&] { platform::BeginSequence(b, Steps(&trace, "b", {0.5f})); });
  f.Steps(60);
  // Both are due at frame 60, and "b" goes first although "a" was begun first: its wait was queued
  // earlier within frame 30.
  EXPECT_THAT(trace.steps, ElementsAre("a.0@0", "b.0@30", "a.1@30", "b.1@60", "a.2@60"));
}

platform::Sequence Outer(Trace* t, platform::Behaviour* other) {
  FreedMark mark(&t->freed);
  t->Note("outer.0");
  // The inner first step runs inside this call, so its note lands before "outer.begun".
  platform::BeginSequence(*other, Steps(t, "inner", {0.25f}));
  t->Note("outer.begun");
  co_await platform::WaitSeconds{0.5f};
  t->Note("outer.1");
  // The outer body ends right after this, yet "late" goes on by itself and resumes 15 frames
  // later, at 45.
  platform::BeginSequence(*other, Steps(t, "late", {0.25f}));
}

TEST_F(Sequences, ASequenceCanBeginAnother) {
  Owner& a = MakeOwner("A");
  Owner& b = MakeOwner("B");
  platform::BeginSequence(a, Outer(&trace, &b));
  f.Steps(60);
  EXPECT_THAT(trace.steps, ElementsAre("outer.0@0", "inner.0@0", "outer.begun@0", "inner.1@15",
                                       "outer.1@30", "late.0@30", "late.1@45"));
  EXPECT_EQ(trace.freed, 3);
  EXPECT_EQ(f.scheduler.WaitingCount(), 0u);
}

TEST_F(Sequences, ClearDestroysWaitingSequencesWithoutResumingThem) {
  Owner& a = MakeOwner("A");
  platform::BeginSequence(a, Steps(&trace, "a", {0.5f}));
  platform::BeginSequence(a, Steps(&trace, "b", {1.0f}));
  platform::BeginSequence(a, Outer(&trace, &a));  // and the inner one it begins
  trace.steps.clear();
  f.Steps(5);
  f.scheduler.Clear();
  // "a", "b", the outer sequence and its inner one; at frame 5 none was due yet, the earliest
  // being inner at 15.
  EXPECT_EQ(trace.freed, 4);
  EXPECT_EQ(f.scheduler.WaitingCount(), 0u);
  // Runs to frame 125, beyond the last due frame, 60.
  f.Steps(120);
  EXPECT_THAT(trace.steps, IsEmpty());

  // The scheduler is still usable.
  platform::BeginSequence(a, Steps(&trace, "c", {0.5f}));
  f.Steps(30);
  EXPECT_THAT(trace.steps, ElementsAre("c.0@125", "c.1@155"));
}

TEST_F(Sequences, ClearFromInsideASequenceEndsEveryOneOnce) {
  Owner& a = MakeOwner("A");
  platform::BeginSequence(a, Steps(&trace, "early", {0.5f, 0.5f}));
  // Due in the same frame as "early" and "late", it clears the scheduler between them.
  platform::BeginSequence(a, [](Trace* t, platform::Scheduler* s) -> platform::Sequence {
    // The pointers come in as parameters, which are copied into the coroutine frame. Captures
    // would stay in the lambda object, a temporary that is gone by the time the body resumes.
    FreedMark mark(&t->freed);
    co_await platform::WaitSeconds{0.5f};
    t->Note("clear");
    s->Clear();
    // The body is still running when Clear returns, so this wait must end it rather than queue it
    // again.
    co_await platform::WaitSeconds{0.5f};
    t->Note("never");
  }(&trace, &f.scheduler));
  platform::BeginSequence(a, Steps(&trace, "late", {0.5f}));
  platform::BeginSequence(a, Steps(&trace, "waiting", {5.0f}));
  // Goes past frame 300, where "waiting" would have been due.
  f.Steps(400);
  EXPECT_THAT(trace.steps,
              ElementsAre("early.0@0", "late.0@0", "waiting.0@0", "early.1@30", "clear@30"));
  EXPECT_EQ(trace.freed, 4);  // each destroyed once (ASan reports a second time)
  EXPECT_EQ(f.scheduler.WaitingCount(), 0u);
}

}  // namespace
}  // namespace platform_test
