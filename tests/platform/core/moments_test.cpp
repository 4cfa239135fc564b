/*
 * Steps a scene frame by frame and checks which moments its behaviours get, in what order and in
 * which frame. Each Recorder logs "name.moment" to a list shared by all tests; Events() gives the
 * whole list and EventsOf() the part of one object. Outside a hold, create and enable come at once
 * from the call that causes them, while first active and the frame step come from
 * FrameDriver::Step. Many tests therefore clear the log between the set-up and the change under
 * test, so that only the consequences of that change are compared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/core/frame_driver.h"
#include "tests/platform/core/test_behaviours.h"

namespace platform_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using Strings = std::vector<std::string>;

class Moments : public ::testing::Test {
 protected:
  void SetUp() override { Events().clear(); }
  FrameDriver f;
  platform::Scene& scene = f.scene;
};

// Looks another behaviour up while it is being created, as game code does in its set-up.
class Finder : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TestFinder";
  // Records two things only visible during creation: whether a Marker elsewhere in the scene can
  // already be found, and how many enables were logged before this create.
  void OnCreate() override {
    found = GetScene().FindFirst<Marker>();
    enablesSoFar = std::count_if(Events().begin(), Events().end(),
                                 [](const std::string& e) { return e.ends_with(".enable"); });
  }
  Marker* found = nullptr;
  // Stays at -1 if OnCreate never ran, so an expected 0 also proves that it did.
  long enablesSoFar = -1;
};

TEST_F(Moments, OneBehaviourMeetsItsMomentsInOrder) {
  platform::SceneObject& o = scene.CreateObject("A");
  Recorder& r = scene.AddBehaviour<Recorder>(o);
  EXPECT_THAT(EventsOf("A"), ElementsAre("create", "enable"));

  f.Steps(2);
  r.SetEnabled(false);
  f.Step();
  // Switched on between frames, so the next step already includes its frame moment; only switching
  // on inside a frame step has to wait.
  r.SetEnabled(true);
  f.Step();
  scene.Destroy(o);
  f.Step();
  // One more frame after the destroying one, to show that nothing is logged for an object that is
  // gone.
  f.Step();

  // First active once only, even across a re-enable; the frame of the destroying frame still
  // runs, and destruction disables before it destroys.
  EXPECT_THAT(EventsOf("A"), ElementsAre("create", "enable", "first", "frame", "frame", "disable",
                                         "enable", "frame", "frame", "disable", "destroy"));
}

TEST_F(Moments, LoadCreatesEveryBehaviourBeforeEnablingAny) {
  scene.HoldMoments();
  platform::SceneObject& a = scene.CreateObject("A");
  platform::SceneObject& b = scene.CreateObject("B", &a);
  platform::SceneObject& c = scene.CreateObject("C");
  platform::SceneObject& late = scene.CreateObject("Late");
  late.SetActive(false);
  // Added before the Marker exists. Without the hold its OnCreate would run right here and find
  // nothing.
  Finder& finder = scene.AddBehaviour<Finder>(a);
  scene.AddBehaviour<Recorder>(a);
  scene.AddBehaviour<Recorder>(b);
  scene.AddBehaviour<Recorder>(c);
  Marker& marker = scene.AddBehaviour<Marker>(c);
  Recorder& lateRec = scene.AddBehaviour<Recorder>(late);
  Hook& hook = scene.AddBehaviour<Hook>(c);
  EXPECT_THAT(Events(), IsEmpty()) << "no moment while held";

  scene.ReleaseMoments();
  EXPECT_EQ(finder.found, &marker) << "a behaviour later in the scene is found during creation";
  EXPECT_EQ(finder.enablesSoFar, 0);
  // A, B and C log a create and an enable each, 3 * 2 = 6; Late is inactive and logs nothing.
  ASSERT_EQ(Events().size(), 6u);
  EXPECT_THAT(Strings(Events().begin(), Events().begin() + 3),
              UnorderedElementsAre("A.create", "B.create", "C.create"));
  EXPECT_THAT(Strings(Events().begin() + 3, Events().end()),
              UnorderedElementsAre("A.enable", "B.enable", "C.enable"));

  f.Steps(3);
  EXPECT_FALSE(lateRec.Created()) << "inactive at load: not created until activated";
  EXPECT_THAT(EventsOf("Late"), IsEmpty());

  // Activated in the middle of a frame step.
  hook.onFrame = [&] {
    late.SetActive(true);
    hook.onFrame = nullptr;
  };
  // Late is created and enabled at once, inside the running frame step, but its first active and
  // first frame belong to the next frame.
  f.Step();
  EXPECT_THAT(EventsOf("Late"), ElementsAre("create", "enable"));
  f.Step();
  EXPECT_THAT(EventsOf("Late"), ElementsAre("create", "enable", "first", "frame"));
}

// The two ways a behaviour stops being active and enabled.
struct SwitchCase {
  const char* name;
  std::function<void(Recorder&, bool on)> set;
  // Lets a failing case be printed by its name; a std::function has no readable form of its own.
  friend void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }
};

// Runs each TEST_P once per SwitchCase, on the same fixture as the plain tests.
class FirstActiveDeferral : public Moments, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(FirstActiveDeferral, WaitsForTheNextEnable) {
  platform::SceneObject& o = scene.CreateObject("A");
  Recorder& r = scene.AddBehaviour<Recorder>(o);
  // Switched off before any frame has run, so the first active is still owed. The two frames that
  // follow must neither deliver it nor drop it.
  GetParam().set(r, false);
  f.Steps(2);
  EXPECT_THAT(EventsOf("A"), ElementsAre("create", "enable", "disable"));

  // Off and on again within one frame still gives one first active.
  GetParam().set(r, true);
  GetParam().set(r, false);
  GetParam().set(r, true);
  f.Steps(2);
  EXPECT_THAT(EventsOf("A"), ElementsAre("create", "enable", "disable", "enable", "disable",
                                         "enable", "first", "frame", "frame"));
}

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Ways, FirstActiveDeferral,
    ::testing::Values(SwitchCase{"BehaviourFlag", [](Recorder& r, bool on) { r.SetEnabled(on); }},
                      SwitchCase{"ObjectFlag",
                                 [](Recorder& r, bool on) { r.GetObject().SetActive(on); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Moments, OnlyBehavioursWithAFrameStepAreOnTheFrameList) {
  platform::SceneObject& o = scene.CreateObject("A");
  Quiet& q = scene.AddBehaviour<Quiet>(o);
  scene.AddBehaviour<Marker>(o);
  f.Step();
  q.SetEnabled(false);
  q.SetEnabled(true);
  o.SetActive(false);
  o.SetActive(true);
  f.Step();
  EXPECT_EQ(q.created, 1);
  // Once when added, once when its own flag came back on and once with its object. The create is
  // not repeated.
  EXPECT_EQ(q.enabled, 3);
  EXPECT_EQ(scene.FrameListSize(), 0u);

  Recorder& r = scene.AddBehaviour<Recorder>(o);
  // It joins the list as soon as it is enabled, not at the next frame.
  EXPECT_EQ(scene.FrameListSize(), 1u);
  // Switching on and off repeatedly must not leave it on the list twice.
  for (int i = 0; i < 3; ++i) {
    r.SetEnabled(false);
    r.SetEnabled(true);
  }
  Events().clear();
  f.Step();
  EXPECT_EQ(scene.FrameListSize(), 1u);
  f.Step();
  // Two steps give exactly two frames; a second entry on the list would have run it twice in a
  // step.
  EXPECT_THAT(EventsOf("A"), ElementsAre("first", "frame", "frame"));
}

TEST_F(Moments, EnabledDuringAFrameStepStartsNextFrame) {
  platform::SceneObject& h = scene.CreateObject("H");
  platform::SceneObject& l = scene.CreateObject("L");
  Hook& hook = scene.AddBehaviour<Hook>(h);
  Recorder& later = scene.AddBehaviour<Recorder>(l);
  // L has had its create and enable by now but never a first active, since it is off before the
  // first step. N, made below in the frame step, starts from nothing, so both kinds of newcomer
  // are covered.
  later.SetEnabled(false);
  f.Step();
  Events().clear();

  hook.onFrame = [&] {
    later.SetEnabled(true);
    scene.AddBehaviour<Recorder>(scene.CreateObject("N"));
    hook.onFrame = nullptr;
  };
  f.Step();
  // No first active and no frame for either in this step, although both were enabled while it was
  // still running.
  EXPECT_THAT(Events(), ElementsAre("L.enable", "N.create", "N.enable"));
  f.Step();
  EXPECT_THAT(EventsOf("L"), ElementsAre("enable", "first", "frame"));
  EXPECT_THAT(EventsOf("N"), ElementsAre("create", "enable", "first", "frame"));
}

TEST_F(Moments, ParentActivationReachesOnlyChildrenWhoseOwnFlagIsOn) {
  scene.HoldMoments();
  platform::SceneObject& p = scene.CreateObject("P");
  platform::SceneObject& on = scene.CreateObject("On", &p);
  platform::SceneObject& grand = scene.CreateObject("Grand", &on);
  platform::SceneObject& off = scene.CreateObject("Off", &p);
  platform::SceneObject& underOff = scene.CreateObject("UnderOff", &off);
  // Switched off while the moments are held, so Off and UnderOff have not even been created when
  // the parent is toggled below.
  off.SetActive(false);
  for (platform::SceneObject* o : {&p, &on, &grand, &off, &underOff})
    scene.AddBehaviour<Recorder>(*o);
  scene.ReleaseMoments();
  f.Step();
  Events().clear();

  p.SetActive(false);
  EXPECT_THAT(Events(), UnorderedElementsAre("P.disable", "On.disable", "Grand.disable"));
  for (platform::SceneObject* o : {&p, &on, &grand, &off, &underOff})
    EXPECT_FALSE(o->ActiveInScene()) << o->Name();
  // Deactivating the parent changes only whether the children are active in the scene. Their own
  // flags stay on, which is what lets them come back with it.
  EXPECT_TRUE(on.ActiveSelf());
  EXPECT_TRUE(grand.ActiveSelf());

  Events().clear();
  p.SetActive(true);
  EXPECT_THAT(Events(), UnorderedElementsAre("P.enable", "On.enable", "Grand.enable"));
  EXPECT_TRUE(grand.ActiveInScene());
  EXPECT_FALSE(off.ActiveInScene());
  EXPECT_FALSE(underOff.ActiveInScene());
  EXPECT_FALSE(off.ActiveSelf());

  // Switched on under an inactive parent: nothing until the parent comes back.
  p.SetActive(false);
  Events().clear();
  off.SetActive(true);
  EXPECT_THAT(Events(), IsEmpty());
  EXPECT_FALSE(off.ActiveInScene());
  p.SetActive(true);
  EXPECT_TRUE(underOff.ActiveInScene());
  // Their create comes only now, several activations of P later, because this is the first time
  // both are active in the scene.
  EXPECT_THAT(EventsOf("Off"), ElementsAre("create", "enable"));
  EXPECT_THAT(EventsOf("UnderOff"), ElementsAre("create", "enable"));
}

TEST_F(Moments, ReparentingFollowsTheNewParentsActiveState) {
  platform::SceneObject& on = scene.CreateObject("OnParent");
  platform::SceneObject& off = scene.CreateObject("OffParent");
  off.SetActive(false);
  platform::SceneObject& child = scene.CreateObject("Child", &on);
  platform::SceneObject& grand = scene.CreateObject("Grand", &child);
  scene.AddBehaviour<Recorder>(child);
  scene.AddBehaviour<Recorder>(grand);
  f.Step();
  Events().clear();

  // The move itself has the effect of a deactivation: the disables are logged before SetParent
  // returns, the child's ahead of the grandchild's.
  child.GetNode().SetParent(&off.GetNode());
  EXPECT_THAT(Events(), ElementsAre("Child.disable", "Grand.disable"));
  EXPECT_FALSE(child.ActiveInScene());
  EXPECT_FALSE(grand.ActiveInScene());
  EXPECT_TRUE(child.ActiveSelf());

  Events().clear();
  child.GetNode().SetParent(nullptr);  // a root again, and active
  // Only enables, since both were created before the move.
  EXPECT_THAT(Events(), ElementsAre("Child.enable", "Grand.enable"));
  EXPECT_TRUE(grand.ActiveInScene());
  EXPECT_EQ(scene.FindObject("Child/Grand"), &grand);
}

}  // namespace
}  // namespace platform_test
