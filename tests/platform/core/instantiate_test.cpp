/*
 * Copies object trees with platform::Instantiate and checks what the copy holds and when its
 * behaviours get their moments. BuildShip makes a tree whose references point both into and out of
 * it, so a test can tell a redirected reference from a kept one. Originals stand either in the
 * running scene or in a TemplateLibrary store, where nothing runs. Recorders write to the log
 * behind Events(), which all tests share, so it is cleared before each test and again wherever the
 * set-up itself has logged something. The fixture registers the behaviour types and hands them to
 * the scene before anything is copied.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/ref.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/type_registry.h"
#include "tests/platform/core/frame_driver.h"
#include "tests/platform/core/test_behaviours.h"

namespace platform_test {
namespace {

using platform::ObjectRef;
using platform::Quat;
using platform::Ref;
using platform::SceneObject;
using platform::Vec3;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Carries one field of each kind the copy has to handle: plain values, a string, a vector,
// references to objects and to behaviours, and a list of references. The inside and outside pairs
// differ only in whether their target belongs to the copied tree.
class Holder : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TestHolder";
  // All nine data members are listed here; a new one needs its own line to be described as well.
  static void Describe(platform::TypeBuilder<Holder>& t) {
    t.Field("speed", &Holder::speed);
    t.Field("count", &Holder::count);
    t.Field("label", &Holder::label);
    t.Field("offset", &Holder::offset);
    t.Field("inside", &Holder::inside);
    t.Field("outside", &Holder::outside);
    t.Field("peerInside", &Holder::peerInside);
    t.Field("peerOutside", &Holder::peerOutside);
    t.Field("list", &Holder::list);
  }
  float speed = 0;
  int32_t count = 0;
  std::string label;
  Vec3 offset;
  ObjectRef inside, outside;
  Ref<Recorder> peerInside, peerOutside;
  std::vector<ObjectRef> list;
};

// Where the object stood when its first moments came.
class PoseProbe : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TestPoseProbe";
  void OnCreate() override { atCreate = GetNode().Position(); }
  void OnEnable() override { atEnable = GetNode().Position(); }
  // No test places anything at (-1, -1, -1), so a moment that never came fails the comparison
  // instead of passing by chance.
  Vec3 atCreate{-1, -1, -1}, atEnable{-1, -1, -1};
};

// Ship[Recorder, Holder] > {Hull[Recorder] > Gun[Recorder, Quiet(off)], Flag(off)[Recorder]}
struct Ship {
  // Plain pointers to what BuildShip created; the scene owns the objects, and they are valid only
  // while it keeps them.
  SceneObject* root;
  SceneObject* hull;
  SceneObject* gun;
  SceneObject* flag;
  Holder* holder;
};

// `outside` must not be part of the ship. Give it a Recorder before the call if peerOutside is to
// be checked, since that reference is looked up here once.
Ship BuildShip(platform::Scene& scene, SceneObject& outside) {
  Ship s;
  s.root = &scene.CreateObject("Ship");
  s.hull = &scene.CreateObject("Hull", s.root);
  s.gun = &scene.CreateObject("Gun", s.hull);
  s.flag = &scene.CreateObject("Flag", s.root);
  // Switched off before its Recorder is added: in a running scene an active object's behaviour is
  // created and enabled as soon as it is added, and Flag must stay without moments.
  s.flag->SetActive(false);
  s.root->SetTag("Player");
  s.root->GetNode().SetLocalPosition({1, 2, 3});
  s.root->GetNode().SetLocalEuler({0, 45, 0});
  s.hull->GetNode().SetLocalPosition({0, 1, 0});
  s.hull->GetNode().SetLocalScale({2, 2, 2});
  scene.AddBehaviour<Recorder>(*s.root);
  s.holder = &scene.AddBehaviour<Holder>(*s.root);
  Recorder& hullRec = scene.AddBehaviour<Recorder>(*s.hull);
  scene.AddBehaviour<Recorder>(*s.gun);
  scene.AddBehaviour<Quiet>(*s.gun).SetEnabled(false);
  scene.AddBehaviour<Recorder>(*s.flag);
  Holder& h = *s.holder;
  h.speed = 2.5f;
  h.count = 7;
  h.label = "fast";
  h.offset = {1, 2, 3};
  h.inside = s.gun;
  h.outside = &outside;
  h.peerInside = &hullRec;
  h.peerOutside = outside.GetBehaviour<Recorder>();
  // One target inside the tree, one outside and one empty. The empty entry has to survive as an
  // entry, so the copy's list still has three.
  h.list = {s.hull, &outside, nullptr};
  return s;
}

// Fills itself with copies when created, as the level's pool does.
class Filler : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TestFiller";
  static void Describe(platform::TypeBuilder<Filler>& t) { t.Field("original", &Filler::original); }
  // `original` must be set before this runs. In a running scene AddBehaviour already calls
  // OnCreate, so setting the field on its result would come too late; the tests therefore hold the
  // moments or build the Filler in a template store.
  void OnCreate() override {
    for (int i = 0; i < 2; ++i)
      platform::Instantiate(*original, GetScene(), &GetObject());
  }
  ObjectRef original;
};

class InstantiateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    types.Register<Recorder>();
    types.Register<Quiet>();
    types.Register<Holder>();
    types.Register<PoseProbe>();
    types.Register<Filler>();
    scene.SetTypes(&types);
    Events().clear();
  }
  // Declared before `f` and so destroyed after it: the scene is given a pointer to this registry
  // and must not outlive it.
  platform::TypeRegistry types;
  FrameDriver f;
  platform::Scene& scene = f.scene;
};

TEST_F(InstantiateTest, CopiesNamesFieldsAndReferences) {
  SceneObject& outside = scene.CreateObject("Outside");
  Recorder& outsideRec = scene.AddBehaviour<Recorder>(outside);
  Ship ship = BuildShip(scene, outside);

  SceneObject& clone = platform::Instantiate(*ship.root, scene);
  EXPECT_EQ(clone.Name(), "Ship(Clone)");
  EXPECT_EQ(ship.root->Name(), "Ship");
  EXPECT_EQ(clone.Tag(), "Player");
  EXPECT_EQ(clone.Parent(), nullptr);
  // The lookups below dereference what Find returns, so a missing child has to end the test here.
  ASSERT_NE(clone.GetNode().Find("Hull/Gun"), nullptr);
  ASSERT_NE(clone.GetNode().Find("Flag"), nullptr);
  SceneObject& hull = clone.GetNode().Find("Hull")->GetObject();
  SceneObject& gun = clone.GetNode().Find("Hull/Gun")->GetObject();
  EXPECT_NE(&gun, ship.gun);
  // The full path starts at the copy's new root name, which keeps it distinct from the original's
  // Hull/Gun with the same child names.
  EXPECT_EQ(scene.FindObject("Ship(Clone)/Hull/Gun"), &gun);
  EXPECT_TRUE(VecNear(clone.GetNode().LocalPosition(), {1, 2, 3}));
  EXPECT_TRUE(VecNear(hull.GetNode().LocalScale(), {2, 2, 2}));

  Holder* h = clone.GetBehaviour<Holder>();
  ASSERT_NE(h, nullptr);
  ASSERT_NE(h, ship.holder);
  EXPECT_EQ(h->speed, 2.5f);
  EXPECT_EQ(h->count, 7);
  EXPECT_EQ(h->label, "fast");
  EXPECT_EQ(h->offset, (Vec3{1, 2, 3}));
  // Inside the copied tree: the copy. Outside it: the same target.
  EXPECT_EQ(h->inside.Get(), &gun);
  EXPECT_EQ(h->outside.Get(), &outside);
  // A behaviour reference is redirected like an object reference: it leads to the Recorder on the
  // copied Hull, not to the one on the original.
  EXPECT_EQ(h->peerInside.Get(), hull.GetBehaviour<Recorder>());
  EXPECT_EQ(h->peerOutside.Get(), &outsideRec);
  ASSERT_EQ(h->list.size(), 3u);
  EXPECT_EQ(h->list[0].Get(), &hull);
  EXPECT_EQ(h->list[1].Get(), &outside);
  EXPECT_EQ(h->list[2].Get(), nullptr);
  EXPECT_EQ(ship.holder->inside.Get(), ship.gun) << "the original is untouched";

  ASSERT_NE(gun.GetBehaviour<Quiet>(), nullptr);
  // The behaviour's own switch and, below, the object's active flag are copied too; a copy doesn't
  // come up with everything on.
  EXPECT_FALSE(gun.GetBehaviour<Quiet>()->Enabled());
  EXPECT_FALSE(gun.GetBehaviour<Quiet>()->ActiveAndEnabled());
  EXPECT_FALSE(clone.GetNode().Find("Flag")->GetObject().ActiveSelf());
}

TEST_F(InstantiateTest, CopiesOfATemplateAreCreatedBeforeAnyIsEnabled) {
  platform::TemplateLibrary library;
  platform::Scene& store = library.Store();
  SceneObject& outside = store.CreateObject("Outside");
  store.AddBehaviour<Recorder>(outside);
  Ship ship = BuildShip(store, outside);
  ASSERT_THAT(Events(), IsEmpty()) << "templates never run";

  SceneObject& clone = platform::Instantiate(*ship.root, scene);
  // Three Recorders are on active objects, Ship, Hull and Gun, and each logs a create and an
  // enable: 3 * 2 = 6. Flag adds none. The checks split the log in the middle and leave the order
  // within each half open.
  ASSERT_EQ(Events().size(), 6u);
  EXPECT_THAT(std::vector<std::string>(Events().begin(), Events().begin() + 3),
              UnorderedElementsAre("Ship(Clone).create", "Hull.create", "Gun.create"));
  EXPECT_THAT(std::vector<std::string>(Events().begin() + 3, Events().end()),
              UnorderedElementsAre("Ship(Clone).enable", "Hull.enable", "Gun.enable"));
  EXPECT_THAT(EventsOf("Flag"), IsEmpty());
  EXPECT_TRUE(clone.GetBehaviour<Holder>()->ActiveAndEnabled());
  // Copying must not wake the template: the copy ran its create, the original still has not.
  EXPECT_FALSE(ship.root->GetBehaviour<Recorder>()->Created());

  // The first active and the frame step wait for a frame; instantiating alone gives only create
  // and enable.
  f.Step();
  EXPECT_THAT(EventsOf("Gun"), ElementsAre("create", "enable", "first", "frame"));
}

TEST_F(InstantiateTest, CopiesMadeWhileASceneIsCreatedWaitForItsEnablePass) {
  platform::TemplateLibrary library;
  SceneObject& item = library.Store().CreateObject("Item");
  library.Store().AddBehaviour<Recorder>(item);
  // Holding lets `original` be set after AddBehaviour and still before the Filler's OnCreate,
  // which then runs inside ReleaseMoments and makes its two copies in the middle of the create
  // pass.
  scene.HoldMoments();
  SceneObject& pool = scene.CreateObject("Pool");
  scene.AddBehaviour<Filler>(pool).original = &item;
  SceneObject& later = scene.CreateObject("Later");
  scene.AddBehaviour<Recorder>(later);
  scene.ReleaseMoments();

  // Every create (the copies' and the later object's) comes before the first enable.
  ASSERT_EQ(Events().size(), 6u);
  // Two copies and Later make three creates, then three enables. The copies appear after the pass
  // has begun, yet none of them may be enabled ahead of Later's create.
  EXPECT_THAT(std::vector<std::string>(Events().begin(), Events().begin() + 3),
              UnorderedElementsAre("Item(Clone).create", "Item(Clone).create", "Later.create"));
  EXPECT_THAT(std::vector<std::string>(Events().begin() + 3, Events().end()),
              UnorderedElementsAre("Item(Clone).enable", "Item(Clone).enable", "Later.enable"));
  f.Step();
  // Both copies have the same name, so their events come interleaved: each moment appears twice
  // before the next one starts.
  EXPECT_THAT(EventsOf("Item(Clone)"), ElementsAre("create", "create", "enable", "enable", "first",
                                                   "first", "frame", "frame"));
}

TEST_F(InstantiateTest, ACopyThatFillsItselfIsCreatedWholeBeforeAnyPartIsEnabled) {
  platform::TemplateLibrary library;
  platform::Scene& store = library.Store();
  SceneObject& item = store.CreateObject("Item");
  store.AddBehaviour<Recorder>(item);
  SceneObject& pool = store.CreateObject("Pool");
  // The item lies outside the pool's tree, so a copied Filler still refers to this template and
  // fills itself from the store.
  store.AddBehaviour<Filler>(pool).original = &item;
  // A child that is there from the start, next to those the Filler adds during its create; its
  // create too must come before any of their enables.
  SceneObject& tail = store.CreateObject("Tail", &pool);
  store.AddBehaviour<Recorder>(tail);

  // Made at run time (as in the middle of play), and again by activating an inactive copy.
  for (bool viaActivation : {false, true}) {
    SCOPED_TRACE(viaActivation ? "activated" : "instantiated");
    // The copy of the first round stays in the scene, so its events have to be dropped before the
    // second round is counted.
    Events().clear();
    // The copy takes over the active flag: true in the first round, so it runs at once, and false
    // in the second, so it stays silent until it is activated.
    pool.SetActive(!viaActivation);
    SceneObject& copy = platform::Instantiate(pool, scene);
    if (viaActivation) {
      EXPECT_THAT(Events(), IsEmpty());
      copy.SetActive(true);
    }
    // The template is used again by the next round and is left active, as it was built.
    pool.SetActive(true);
    ASSERT_EQ(Events().size(), 6u);
    EXPECT_THAT(std::vector<std::string>(Events().begin(), Events().begin() + 3),
                UnorderedElementsAre("Item(Clone).create", "Item(Clone).create", "Tail.create"));
    EXPECT_THAT(std::vector<std::string>(Events().begin() + 3, Events().end()),
                UnorderedElementsAre("Item(Clone).enable", "Item(Clone).enable", "Tail.enable"));
  }
}

TEST_F(InstantiateTest, CopiesOfAnInactiveOriginalWaitForActivation) {
  SceneObject& outside = scene.CreateObject("Outside");
  Ship ship = BuildShip(scene, outside);
  ship.root->SetActive(false);
  // The ship was built in the running scene, so its creates, enables and disables are already
  // logged and would hide whether the copy stays silent.
  Events().clear();

  SceneObject& clone = platform::Instantiate(*ship.root, scene);
  f.Step();
  EXPECT_FALSE(clone.ActiveSelf());
  EXPECT_THAT(Events(), IsEmpty());
  EXPECT_FALSE(clone.GetBehaviour<Recorder>()->Created());

  clone.SetActive(true);
  EXPECT_THAT(EventsOf("Ship(Clone)"), ElementsAre("create", "enable"));
  // The original's Gun has the same name and would show up here too; it adds nothing because its
  // root is inactive.
  EXPECT_THAT(EventsOf("Gun"), ElementsAre("create", "enable"));
  EXPECT_THAT(EventsOf("Flag"), IsEmpty()) << "its own flag is still off";
  EXPECT_THAT(EventsOf("Ship"), IsEmpty()) << "the original stays inactive";
}

TEST_F(InstantiateTest, UnderAParentWithoutAPoseKeepsTheLocalPlacement) {
  SceneObject& outside = scene.CreateObject("Outside");
  Ship ship = BuildShip(scene, outside);
  SceneObject& dock = scene.CreateObject("Dock");
  dock.GetNode().SetLocalPosition({10, 0, 0});

  SceneObject& clone = platform::Instantiate(*ship.root, scene, &dock);
  EXPECT_EQ(clone.Parent(), &dock);
  EXPECT_TRUE(VecNear(clone.GetNode().LocalPosition(), {1, 2, 3}));
  // The dock is neither turned nor scaled, so the kept local (1, 2, 3) simply adds to (10, 0, 0).
  EXPECT_TRUE(VecNear(clone.GetNode().Position(), {11, 2, 3}));
  EXPECT_TRUE(SameRotation(clone.GetNode().LocalRotation(), Quat::Euler(0, 45, 0)));
}

TEST_F(InstantiateTest, WithAPoseUnderAParentTheWorldPlacementIsAsGiven) {
  SceneObject& original = scene.CreateObject("Probe");
  // Far from the pose asked for, so a probe that still saw the original's placement would fail.
  original.GetNode().SetLocalPosition({7, 7, 7});
  scene.AddBehaviour<PoseProbe>(original);
  SceneObject& dock = scene.CreateObject("Dock");
  dock.GetNode().SetLocalPosition({0, 1, 0});
  dock.GetNode().SetLocalEuler({0, 90, 0});
  // With a turned and scaled parent the local placement can't equal the world one. The height, for
  // example, has to become (5 - 1) / 2 = 2 for the copy to stand at y = 5.
  dock.GetNode().SetLocalScale({2, 2, 2});

  const Vec3 position{4, 5, 6};
  const Quat rotation = Quat::Euler(10, 20, 30);
  SceneObject& clone = platform::Instantiate(original, scene, position, rotation, &dock);
  EXPECT_EQ(clone.Parent(), &dock);
  EXPECT_TRUE(VecNear(clone.GetNode().Position(), position));
  EXPECT_TRUE(SameRotation(clone.GetNode().Rotation(), rotation));
  // Its first moments already see the pose, not the original's placement.
  auto* probe = clone.GetBehaviour<PoseProbe>();
  ASSERT_NE(probe, nullptr);
  // The pose and the parent must be in place before the create, not corrected afterwards, or
  // set-up code would read a wrong position.
  EXPECT_TRUE(VecNear(probe->atCreate, position));
  EXPECT_TRUE(VecNear(probe->atEnable, position));
}

TEST_F(InstantiateTest, ACopyPlacedInsideItsOwnOriginalCopiesTheOriginalOnce) {
  SceneObject& outside = scene.CreateObject("Outside");
  Ship ship = BuildShip(scene, outside);
  // The new parent is itself part of the tree being copied, so a copy that followed children as
  // they were added would meet itself.
  SceneObject& clone = platform::Instantiate(*ship.root, scene, ship.hull);
  EXPECT_EQ(clone.Parent(), ship.hull);
  // Hull, Gun and Flag, but not the copy itself, inside the copy.
  EXPECT_EQ(clone.GetNode().ChildCount(), 2u);
  ASSERT_NE(clone.GetNode().Find("Hull"), nullptr);
  // Only Gun. Had the copy been taken into itself, its Hull would have two children like the
  // original one.
  EXPECT_EQ(clone.GetNode().Find("Hull")->ChildCount(), 1u);
  EXPECT_EQ(ship.hull->GetNode().ChildCount(), 2u);  // Gun and the copy
}

}  // namespace
}  // namespace platform_test
