#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/ref.h"
#include "tests/platform/core/frame_driver.h"
#include "tests/platform/core/test_behaviours.h"

namespace platform_test {
namespace {

using platform::ObjectRef;
using platform::Ref;
using platform::SceneObject;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Destruction : public ::testing::Test {
 protected:
  void SetUp() override { Events().clear(); }
  FrameDriver f;
  platform::Scene& scene = f.scene;
};

// Destroys another object from its own destroy moment.
class Chain : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TestChain";
  void OnDestroy() override {
    if (SceneObject* o = next.Get()) GetScene().Destroy(*o);
  }
  ObjectRef next;
};

TEST_F(Destruction, TakesEffectAtTheEndOfTheFrame) {
  SceneObject& killer = scene.CreateObject("Killer");
  SceneObject& victim = scene.CreateObject("V");
  SceneObject& child = scene.CreateObject("VC", &victim);
  SceneObject& idle = scene.CreateObject("Idle", &victim);
  Hook& hook = scene.AddBehaviour<Hook>(killer);
  Ref<Recorder> rec = &scene.AddBehaviour<Recorder>(victim);
  scene.AddBehaviour<Recorder>(child);
  Recorder& idleRec = scene.AddBehaviour<Recorder>(idle);
  idleRec.SetEnabled(false);
  ObjectRef victimRef = &victim, childRef = &child;
  f.Step();
  Events().clear();
  const size_t objects = scene.ObjectCount();

  // Destroyed during the frame step, before the victim's own frame step of that frame.
  hook.onFrame = [&] {
    scene.Destroy(victim);
    EXPECT_EQ(victimRef.Get(), &victim) << "still there until the end of the frame";
    EXPECT_TRUE(victim.PendingDestroy());
    EXPECT_TRUE(child.PendingDestroy());
    EXPECT_EQ(scene.ObjectCount(), objects);
    hook.onFrame = nullptr;
  };
  f.Step();
  EXPECT_THAT(EventsOf("V"), ElementsAre("frame", "disable", "destroy"));
  EXPECT_THAT(EventsOf("VC"), ElementsAre("frame", "disable", "destroy"));
  // Created but disabled: destroyed without a disable.
  EXPECT_THAT(EventsOf("Idle"), ElementsAre("destroy"));
  EXPECT_EQ(victimRef.Get(), nullptr);
  EXPECT_EQ(childRef.Get(), nullptr);
  EXPECT_FALSE(rec);
  EXPECT_EQ(scene.ObjectCount(), objects - 3);
  EXPECT_EQ(scene.FindObject("V"), nullptr);
}

TEST_F(Destruction, NeverCreatedBehavioursGetNoMoments) {
  SceneObject& o = scene.CreateObject("Off");
  o.SetActive(false);
  scene.AddBehaviour<Recorder>(o);
  scene.Destroy(o);
  f.Step();
  EXPECT_THAT(EventsOf("Off"), IsEmpty());
}

TEST_F(Destruction, AReusedSlotDoesNotReviveAnOldRef) {
  SceneObject& old = scene.CreateObject("Old");
  ObjectRef oldRef = &old;
  const platform::Handle oldHandle = old.GetHandle();
  scene.Destroy(old);
  scene.EndOfFrame();

  SceneObject& fresh = scene.CreateObject("Fresh");
  // The point of the check: the freed slot is the one handed out again.
  ASSERT_EQ(fresh.GetHandle().index, oldHandle.index);
  EXPECT_NE(fresh.GetHandle(), oldHandle);
  EXPECT_EQ(oldRef.Get(), nullptr);
  EXPECT_FALSE(oldRef);

  // A behaviour's slot reused by an object must not resolve as that object either.
  SceneObject& holder = scene.CreateObject("Holder");
  Ref<Quiet> quietRef = &scene.AddBehaviour<Quiet>(holder);
  const platform::Handle quietHandle = quietRef.GetHandle();
  scene.Destroy(holder);
  scene.EndOfFrame();
  SceneObject& second = scene.CreateObject("Second");
  SceneObject& third = scene.CreateObject("Third");
  ASSERT_TRUE(second.GetHandle().index == quietHandle.index ||
              third.GetHandle().index == quietHandle.index);
  EXPECT_EQ(quietRef.Get(), nullptr);
}

TEST_F(Destruction, DestroyFromADestroyMomentRunsInTheSameEndOfFrame) {
  SceneObject& first = scene.CreateObject("First");
  SceneObject& second = scene.CreateObject("Second");
  SceneObject& third = scene.CreateObject("Third");
  scene.AddBehaviour<Chain>(first).next = &second;
  scene.AddBehaviour<Chain>(second).next = &third;
  scene.AddBehaviour<Recorder>(second);
  scene.AddBehaviour<Recorder>(third);
  ObjectRef secondRef = &second, thirdRef = &third;
  f.Step();
  Events().clear();

  scene.Destroy(first);
  f.Step();
  EXPECT_EQ(secondRef.Get(), nullptr);
  EXPECT_EQ(thirdRef.Get(), nullptr);
  EXPECT_THAT(Events(), ElementsAre("Second.frame", "Third.frame", "Second.disable",
                                    "Second.destroy", "Third.disable", "Third.destroy"));
  EXPECT_TRUE(scene.Roots().empty());
}

TEST_F(Destruction, UnloadDestroysEverythingWithItsMoments) {
  SceneObject& a = scene.CreateObject("A");
  SceneObject& b = scene.CreateObject("B", &a);
  scene.AddBehaviour<Recorder>(a);
  scene.AddBehaviour<Recorder>(b);
  ObjectRef bRef = &b;
  const size_t liveHandles = scene.Handles()->LiveCount();
  scene.Unload();
  EXPECT_THAT(EventsOf("A"), ElementsAre("create", "enable", "disable", "destroy"));
  EXPECT_THAT(EventsOf("B"), ElementsAre("create", "enable", "disable", "destroy"));
  EXPECT_EQ(bRef.Get(), nullptr);
  EXPECT_EQ(scene.ObjectCount(), 0u);
  EXPECT_EQ(scene.Handles()->LiveCount(), liveHandles - 4);
}

}  // namespace
}  // namespace platform_test

namespace platform_test {
namespace {

// The bookkeeping of destruction grows with what is destroyed, not with its square: half the
// children of one parent destroyed in a frame move each survivor once, and unloading a scene of
// many roots walks the behaviour lists a bounded number of times, not once per root.
TEST(DestructionScaling, ManyChildrenAndManyRootsCostWorkInProportion) {
  for (size_t n : {1000u, 8000u}) {
    SCOPED_TRACE(n);
    FrameDriver f;
    platform::Scene& scene = f.scene;
    SceneObject& parent = scene.CreateObject("Parent");
    std::vector<SceneObject*> children;
    for (size_t i = 0; i < n; ++i) {
      children.push_back(&scene.CreateObject("C" + std::to_string(i), &parent));
      scene.AddBehaviour<Hook>(*children.back());
    }
    for (size_t i = 0; i < n; ++i)
      scene.AddBehaviour<Hook>(scene.CreateObject("R" + std::to_string(i)));
    f.Step();
    for (size_t i = 0; i < n; i += 2)
      scene.Destroy(*children[i]);
    const auto before = scene.work;
    f.Step();
    ASSERT_EQ(parent.GetNode().ChildCount(), n / 2);
    EXPECT_EQ(parent.GetNode().Child(0)->GetObject().Name(), "C1") << "the order stays";
    EXPECT_EQ(parent.GetNode().Child(n / 2 - 1)->GetObject().Name(), "C" + std::to_string(n - 1));
    EXPECT_LE(scene.work.siblingsMoved - before.siblingsMoved, n);
    const auto loaded = scene.work;
    scene.Unload();
    EXPECT_EQ(scene.ObjectCount(), 0u);
    // The frame list holds about 1.5 n behaviours: walked a few times, never n times.
    EXPECT_LE(scene.work.listSlotsCompacted - loaded.listSlotsCompacted, 8 * n);
  }
}

}  // namespace
}  // namespace platform_test
