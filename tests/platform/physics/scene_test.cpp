/*
 * Runs scenes written as JSON through the scene loader and a whole host, and checks what physics
 * makes of them. The bad-field cases stop at the loader, which has to refuse the document and name
 * the field. The other tests write scene files to a temporary directory, register the behaviours
 * defined here, start a host and drive it by frames of 1/60 s. Walker then moves a parent object,
 * its child's collider meets triggers, and Collector or Counter keeps the tally that the test
 * reads. Registration has to come before loading or starting, because the scenes name behaviours
 * by type name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/frame/host.h"
#include "platform/frame/register.h"
#include "platform/io/json_util.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/type_registry.h"
#include "support/temp_dir.h"

namespace {

using platform::Json;

// Moves its object forwards every frame, as the game's path follower does.
class Walker : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Walker";
  static void Describe(platform::TypeBuilder<Walker>& t) { t.Field("speed", &Walker::speed); }
  void OnFrame() override {
    // Scaled by the frame's time, so the pace does not depend on the frame rate: speed 5 at 1/60 s
    // gives about 0.083 m a frame. World space keeps the direction along z however the object is
    // turned.
    GetNode().Translate({0, 0, speed * FrameTime()}, platform::Space::kWorld);
  }
  // Zero unless the scene sets it, so a Walker without the field stands still.
  float speed = 0;
};

// Counts the items it meets by their tag.
class Collector : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Collector";
  static void Describe(platform::TypeBuilder<Collector>& t) {
    t.State("collected", &Collector::collected);
  }
  // Sits on the object that carries the kinematic body and the capsule. Deactivating the item
  // takes it out of play, so the same item cannot be counted twice, and leaves a mark that tests
  // can read through ActiveSelf.
  void OnTriggerEnter(platform::Collider& other) override {
    if (!other.GetObject().CompareTag("Item")) return;
    ++collected;
    other.GetObject().SetActive(false);
  }
  int32_t collected = 0;
};

// Counts the calls a gate makes of it.
class Counter : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Counter";
  static void Describe(platform::TypeBuilder<Counter>& t) {
    t.State("count", &Counter::count);
    // The name given here is the last part of a binding in kGates: "Once:Counter.Count" is the
    // object, the behaviour type, then the operation.
    t.Operation("Count", &Counter::Count);
  }
  void Count() { ++count; }
  int32_t count = 0;
};

// Used both for a bare registry and for a host's own. It adds the platform's behaviours as well as
// the three above, so scenes can mix colliders and bodies with Walker, Collector and Counter.
void Register(platform::TypeRegistry& types) {
  platform::RegisterHostBehaviours(types);
  types.Register<Walker>();
  types.Register<Collector>();
  types.Register<Counter>();
}

struct BadCase {
  // Becomes the end of the test's name, so it has to be unique in the list and made of letters,
  // digits or underscores.
  const char* name;
  const char* behaviour;  // one behaviour, as a scene file writes it
  // The field's name, which is the last step of the location in the error message.
  const char* location;
  // A part of the message is enough; it need not be the whole text.
  const char* reason;
};

class BadPhysicsField : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadPhysicsField, RefusesTheFileWithTheFieldsLocation) {
  platform::TypeRegistry types;
  Register(types);
  const BadCase& c = GetParam();
  // Wraps the case in one object with one behaviour, which is why both indices in the expected
  // location are 0. NegativeBox, for example, has to report "bad.json: at
  // /objects/0/behaviours/0/fields/size".
  Json doc = Json::parse(std::string(R"({"objects": [{"name": "A", "behaviours": [)") +
                         c.behaviour + "]}]}");
  platform::SceneLoader loader(platform::ContentRoot(RUNNER_CONTENT_DIR), types);
  platform::TemplateLibrary library;
  platform::Scene scene("S");
  std::string error;
  // The document is passed in memory; "bad.json" is just the name that messages give it.
  EXPECT_FALSE(loader.LoadSceneJson(doc, "bad.json", scene, library, error));
  EXPECT_NE(error.find(std::string("bad.json: at /objects/0/behaviours/0/fields/") + c.location),
            std::string::npos)
      << error;
  EXPECT_NE(error.find(c.reason), std::string::npos) << error;
}

// The two mass cases leave out isKinematic and are refused. A kinematic body may have mass 0, as
// the character in kLevel does.
INSTANTIATE_TEST_SUITE_P(
    Physics, BadPhysicsField,
    ::testing::Values(
        BadCase{"NegativeBox", R"({"type": "BoxCollider", "fields": {"size": [1, -2, 1]}})", "size",
                "cannot be negative, found [1.0,-2.0,1.0]"},
        BadCase{"NegativeSphere", R"({"type": "SphereCollider", "fields": {"radius": -0.5}})",
                "radius", "cannot be negative, found -0.5"},
        BadCase{"NegativeCapsuleRadius", R"({"type": "CapsuleCollider", "fields": {"radius": -1}})",
                "radius", "cannot be negative"},
        BadCase{"NegativeCapsuleHeight", R"({"type": "CapsuleCollider", "fields": {"height": -2}})",
                "height", "cannot be negative"},
        BadCase{"CapsuleAxis", R"({"type": "CapsuleCollider", "fields": {"direction": 3}})",
                "direction", "expected a value from 0 to 2, found 3"},
        BadCase{"NoMass", R"({"type": "RigidBody", "fields": {"mass": 0}})", "mass",
                "needs a mass above zero, found 0"},
        BadCase{"NegativeMass", R"({"type": "RigidBody", "fields": {"mass": -3}})", "mass",
                "needs a mass above zero"},
        BadCase{"CenterNotAVector", R"({"type": "SphereCollider", "fields": {"center": [0, 1]}})",
                "center", "[x, y, z]"},
        BadCase{"TriggerNotABool", R"({"type": "BoxCollider", "fields": {"isTrigger": "yes"}})",
                "isTrigger", "true or false"}),
    [](const auto& info) { return std::string(info.param.name); });

// A level as the game writes one: a runner walking down a row of items, with a kinematic body
// on its character below it.
constexpr const char* kLevel = R"({"objects": [
  {"name": "Runner", "behaviours": [{"type": "Walker", "fields": {"speed": 5}}], "children": [
    {"name": "Character", "tag": "Player", "position": [0, 1, 0], "scale": [2, 2, 2], "behaviours": [
      {"type": "RigidBody", "fields": {"isKinematic": true, "mass": 0}},
      {"type": "CapsuleCollider", "fields": {"radius": 0.25, "height": 1, "center": [0, 0.25, 0]}},
      {"type": "Collector"}]}]},
  {"name": "Items", "children": [
    {"name": "Near", "tag": "Item", "position": [0, 1, 4],
     "behaviours": [{"type": "BoxCollider", "fields": {"isTrigger": true, "size": [0.5, 0.5, 0.5]}}]},
    {"name": "Aside", "tag": "Item", "position": [2, 1, 6],
     "behaviours": [{"type": "SphereCollider", "fields": {"isTrigger": true, "radius": 0.5}}]},
    {"name": "Far", "tag": "Item", "position": [0, 1.5, 8],
     "behaviours": [{"type": "SphereCollider", "fields": {"isTrigger": true, "radius": 0.5}}]},
    {"name": "Wall", "position": [0, 1, 30],
     "behaviours": [{"type": "BoxCollider", "fields": {"size": [4, 4, 1]}}]}]},
  {"name": "Crate", "position": [5, 3, 0], "behaviours": [
      {"type": "RigidBody", "fields": {"mass": 2}}, {"type": "BoxCollider"}]}
]})";

class Level : public ::testing::Test {
 protected:
  // The files have to exist and the types be registered before Start, which loads the first scene
  // in build.json, Level. A failed assertion here makes the test framework skip the test's body,
  // so tests can use host_ without checking it.
  void SetUp() override {
    std::filesystem::create_directories(root_ / "scenes");
    testsupport::WriteFile(root_ / "scenes" / "Level.json", kLevel);
    testsupport::WriteFile(root_ / "scenes" / "Empty.json", R"({"objects": [{"name": "E"}]})");
    testsupport::WriteFile(root_ / "build.json",
                           R"({"scenes": ["scenes/Level.json", "scenes/Empty.json"]})");
    platform::HostConfig config;
    config.contentDir = root_;
    config.settingsFile = root_ / "settings.json";
    host_ = std::make_unique<platform::Host>(config);
    Register(host_->Types());
    host_->GetLog().SetWarningOut({});
    std::string error;
    ASSERT_TRUE(host_->Start(error)) << error;
  }
  // Looks the object up at each call, since a scene switch replaces it and a kept pointer would
  // dangle. Needs Level to be the active scene.
  int Collected() {
    return host_->ActiveScene()
        .FindObject("Runner/Character")
        ->GetBehaviour<Collector>()
        ->collected;
  }
  // Declared before host_, so it is destroyed after it: the directory outlasts the host that reads
  // from it. root_ is initialised from it and has to follow it.
  testsupport::TempDir dir_{"physics-test"};
  std::filesystem::path root_ = dir_.Path();
  std::unique_ptr<platform::Host> host_;
};

TEST_F(Level, ReadsCollidersAndBodiesFromTheFile) {
  platform::Scene& s = host_->ActiveScene();
  auto* capsule = s.FindObject("Runner/Character")->GetBehaviour<platform::CapsuleCollider>();
  ASSERT_NE(capsule, nullptr);
  EXPECT_FLOAT_EQ(capsule->radius, 0.25f);
  EXPECT_FLOAT_EQ(capsule->height, 1);
  // The file leaves direction out, so this checks the default: 1, the y axis, from the allowed 0
  // to 2.
  EXPECT_EQ(capsule->direction, 1);
  EXPECT_TRUE(capsule->InWorld());
  EXPECT_EQ(capsule->AttachedRigidBody(),
            s.FindObject("Runner/Character")->GetBehaviour<platform::RigidBody>());
  EXPECT_TRUE(s.FindObject("Items/Near")->GetBehaviour<platform::BoxCollider>()->isTrigger);
  // The capsule, Near, Aside, Far, Wall and Crate. Just the character and the crate have bodies;
  // the items and the wall are static.
  EXPECT_EQ(host_->GetPhysics().ColliderCount(), 6u);
  EXPECT_EQ(host_->GetPhysics().BodyCount(), 2u);
  // Behaviours reach the world as a service.
  EXPECT_EQ(&capsule->Service<platform::Physics>(), &host_->GetPhysics());
}

TEST_F(Level, TheWalkingCharacterCollectsTheItemsOnItsWay) {
  // The character's capsule, scaled by 2: radius 0.5, 2 m end to end, its centre 1.5 m up.
  for (int i = 0; i < 60 && Collected() == 0; ++i)
    host_->RunFrame(1.0 / 60);
  // "Near" (z 3.75 to 4.25) is met once the capsule's front reaches 3.75: at z 3.25, 0.65 s in.
  EXPECT_EQ(Collected(), 1);
  // The tolerance covers whole frames of about 0.017 s and physics steps that do not line up with
  // them.
  EXPECT_NEAR(host_->Clock().now, 0.65, 0.04);
  EXPECT_FALSE(host_->ActiveScene().FindObject("Items/Near")->ActiveSelf());
  // Four more seconds carry the character to about z 23, past Far, which it meets at z 7 (8 less
  // the two radii of 0.5), and short of the wall's face at 29.5. Aside, 2 m to the side, stays a
  // metre clear of the capsule.
  for (int i = 0; i < 240; ++i)
    host_->RunFrame(1.0 / 60);
  EXPECT_EQ(Collected(), 2);  // and "Far", not "Aside"
  EXPECT_TRUE(host_->ActiveScene().FindObject("Items/Aside")->ActiveSelf());
  // The dynamic crate fell; the dump carries its velocity.
  Json dump = host_->DumpState();
  for (const Json& o : dump["objects"]) {
    if (o["path"] != "Crate") continue;
    // Index 0 is the RigidBody, listed first in the file, and index 1 of the velocity is y.
    // Nothing lies under the crate, so it is still falling.
    EXPECT_LT(o["behaviours"][0]["fields"]["velocity"][1].get<double>(), -1);
  }
}

TEST_F(Level, ASceneSwitchEmptiesTheWorld) {
  host_->RunFrame(1.0 / 60);
  EXPECT_GT(host_->GetPhysics().ColliderCount(), 0u);
  host_->GetSceneManager().LoadScene("Empty");
  // The switch is checked after a further frame, not straight after the request.
  host_->RunFrame(1.0 / 60);
  ASSERT_EQ(host_->ActiveScene().Name(), "Empty");
  EXPECT_EQ(host_->GetPhysics().ColliderCount(), 0u);
  EXPECT_EQ(host_->GetPhysics().BodyCount(), 0u);
  platform::RaycastHit hit;
  // In Level this ray would hit the character or the wall, so a miss shows that no collider stayed
  // behind.
  EXPECT_FALSE(host_->GetPhysics().Raycast({0, 1, -5}, {0, 0, 1}, 100, hit));
  // And back, a fresh level with fresh entries.
  host_->GetSceneManager().LoadScene("Level");
  // One second at speed 5 ends near z 5: beyond Near, met at 3.25, but before Far at 7, hence a
  // count of 1.
  for (int i = 0; i < 60; ++i)
    host_->RunFrame(1.0 / 60);
  EXPECT_EQ(Collected(), 1);
}

}  // namespace

namespace {

// Gates across the way of a walking character: one for the character, one for anything but it,
// one that calls at every entry.
constexpr const char* kGates = R"({"objects": [
  {"name": "Runner", "behaviours": [{"type": "Walker", "fields": {"speed": 5}}], "children": [
    {"name": "Character", "tag": "Player", "position": [0, 1, 0], "behaviours": [
      {"type": "RigidBody", "fields": {"isKinematic": true}},
      {"type": "SphereCollider", "fields": {"radius": 0.5}}]}]},
  {"name": "Once", "position": [0, 1, 3], "behaviours": [
    {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 4, 0.5]}},
    {"type": "TriggerCall", "fields": {"onEnter": "Once:Counter.Count"}}, {"type": "Counter"}]},
  {"name": "Others", "position": [0, 1, 5], "behaviours": [
    {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 4, 0.5]}},
    {"type": "TriggerCall", "fields": {"tag": "Item", "onEnter": "Others:Counter.Count"}},
    {"type": "Counter"}]},
  {"name": "Every", "position": [0, 1, 7], "behaviours": [
    {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 4, 0.5]}},
    {"type": "TriggerCall", "fields": {"onEnter": "Every:Counter.Count", "once": false}},
    {"type": "Counter"}]}
]})";

// The gates' front faces are at z 2.75, 4.75 and 6.75, so a sphere of radius 0.5 enters them at
// 2.25, 4.25 and 6.25. 120 frames at speed 5 take it to about z 10, clear of the last one.
TEST(TriggerCall, CallsItsBindingWhenTheTaggedColliderEnters) {
  testsupport::TempDir dir("trigger-call-test");
  testsupport::WriteFile(dir.Path() / "build.json", R"({"scenes": ["gates.json"]})");
  testsupport::WriteFile(dir.Path() / "gates.json", kGates);
  platform::HostConfig config;
  config.contentDir = dir.Path();
  config.settingsFile = dir.Path() / "settings.json";
  platform::Host h(config);
  Register(h.Types());
  h.GetLog().SetWarningOut({});
  std::string error;
  ASSERT_TRUE(h.Start(error)) << error;
  auto count = [&](const char* gate) {
    return h.ActiveScene().FindObject(gate)->GetBehaviour<Counter>()->count;
  };
  for (int i = 0; i < 120; ++i)
    h.RunFrame(1.0 / 60);
  EXPECT_EQ(count("Once"), 1);
  EXPECT_EQ(count("Others"), 0) << "the character is not an item";
  EXPECT_EQ(count("Every"), 1);
  // Back through the gates: the one-time gate stays quiet, the other calls again.
  platform::Node& runner = h.ActiveScene().FindObject("Runner")->GetNode();
  // The jump back lands short of the first gate and adds no entry itself: Every rises by one, from
  // the second walk alone.
  runner.SetPosition({0, 0, 0});
  for (int i = 0; i < 120; ++i)
    h.RunFrame(1.0 / 60);
  EXPECT_EQ(count("Once"), 1);
  EXPECT_EQ(count("Every"), 2);
  EXPECT_EQ(h.GetLog().WarningCount(), 0);
}

}  // namespace
