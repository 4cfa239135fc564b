/*
 * Puts a level's object pool into a bare scene and checks what it hands out, when effects go back
 * and which settings it refuses. MakePool builds the templates in a store apart from the scene,
 * then adds the pool with its fields already set, so a test starts from a filled pool. Tests then
 * ask for objects, advance time with driver.Steps at 60 steps to the second, and read the pool's
 * lists directly. An object counts as taken while it is switched on. The last suite goes through
 * the scene loader instead and expects an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/pool/object_pool.h"
#include "game/register.h"
#include "game/world/leaf_move.h"
#include "game/world/leaf_spawner.h"
#include "platform/core/frame_driver.h"
#include "platform/io/json_util.h"
#include "platform/log/log.h"
#include "platform/random/random.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/type_registry.h"
#include "support/temp_dir.h"

namespace {

using platform::SceneObject;

// A level's pool, filled from small templates: two effect slots and the leaves.
class PoolTest : public ::testing::Test {
 protected:
  // The scene needs its types and services before MakePool adds anything to it. Warnings are
  // collected in a vector so that a test can count them and read their text.
  void SetUp() override {
    game::RegisterBehaviours(types);
    driver.scene.SetTypes(&types);
    driver.services.Provide<platform::Log>(&log);
    // Leaves draw their speed and spin when switched on.
    driver.services.Provide<platform::Random>(&random);
    log.SetWarningOut([this](const std::string& w) { warnings.push_back(w); });
  }

  // amounts takes one entry per template, in the order Burst (slot 0), Spark (slot 1). Each call
  // appends to templates, so a test calls this once.
  game::ObjectPool& MakePool(std::vector<int32_t> amounts, int32_t spawners = 1,
                             int32_t leaves = 2) {
    platform::Scene& store = library.Store();
    for (const char* name : {"Burst", "Spark"}) {
      platform::Template t;
      t.root = &store.CreateObject(name);
      t.path = std::string("templates/") + name + ".json";
      templates.push_back(t);
    }
    SceneObject& spawner = store.CreateObject("Spawner");
    store.AddBehaviour<game::LeafSpawner>(spawner);
    SceneObject& leaf = store.CreateObject("Leaf");
    store.AddBehaviour<game::LeafMove>(leaf);

    platform::Scene& scene = driver.scene;
    // The pool fills itself from its fields when it is created, so that moment is held back until
    // they are all set. Without the hold it would meet its creation with empty lists.
    scene.HoldMoments();
    SceneObject& o = scene.CreateObject("Pool");
    auto& pool = scene.AddBehaviour<game::ObjectPool>(o);
    pool.objects = templates;
    pool.amountPool = std::move(amounts);
    pool.leafSpawnerPrefab.root = &spawner;
    pool.leafSpawnerCount = spawners;
    pool.leafMovePrefab.root = &leaf;
    pool.leafMoveCount = leaves;
    scene.ReleaseMoments();
    return pool;
  }

  // types is declared before driver because the scene keeps a pointer to it, and so it is
  // destroyed after the scene. trace comes before log, which is constructed from it.
  platform::TypeRegistry types;
  platform_test::FrameDriver driver;
  platform::Trace trace;
  platform::Log log{trace};
  platform::Random random{1};
  platform::TemplateLibrary library;
  std::vector<platform::Template> templates;
  std::vector<std::string> warnings;
};

TEST_F(PoolTest, FillsEverySlotSwitchedOffUnderThePoolWhenCreated) {
  game::ObjectPool& pool = MakePool({2, 0}, 1, 3);
  EXPECT_EQ(game::ObjectPool::SharedInstance.Get(), &pool);
  ASSERT_EQ(pool.lists.size(), 2u);
  EXPECT_EQ(pool.lists[0].size(), 2u);
  EXPECT_TRUE(pool.lists[1].empty());
  EXPECT_EQ(pool.leafSpawners.size(), 1u);
  EXPECT_EQ(pool.leafList.size(), 3u);
  for (const auto& r : pool.lists[0]) {
    EXPECT_EQ(r->Name(), "Burst(Clone)");
    EXPECT_EQ(r->Parent(), &pool.GetObject());
    EXPECT_FALSE(r->ActiveSelf());
  }
  // Switched off at once: their behaviours meet no moment until first handed out.
  EXPECT_FALSE(pool.leafList[0]->Created());
}

TEST_F(PoolTest, EffectsGrowTheSlotOnlyWhenEveryObjectIsInUse) {
  game::ObjectPool& pool = MakePool({2, 0});
  // Three requests within 2 seconds with two made: the third makes a third object.
  SceneObject* a = pool.GetPooledEffect(0, 2);
  // Half a second between the first request and the other two gives them different end times: step
  // 120 for a, step 150 for b and c.
  driver.Steps(30);
  SceneObject* b = pool.GetPooledEffect(0, 2);
  SceneObject* c = pool.GetPooledEffect(0, 2);
  ASSERT_TRUE(a && b && c);
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_TRUE(a->ActiveSelf() && b->ActiveSelf() && c->ActiveSelf());
  EXPECT_EQ(pool.lists[0].size(), 3u);
  EXPECT_EQ(c->Parent(), &pool.GetObject());

  // a's 2 seconds end at frame 120; the others half a second later.
  driver.Steps(90);
  EXPECT_FALSE(a->ActiveSelf());
  EXPECT_TRUE(b->ActiveSelf());
  EXPECT_EQ(pool.GetPooledEffect(0, 1), a) << "the first free object is reused";
  // This reaches step 180: b and c ended at 150, and a's second use of one second, begun at 120,
  // ends here too.
  driver.Steps(60);
  EXPECT_FALSE(b->ActiveSelf());
  EXPECT_FALSE(c->ActiveSelf());
  EXPECT_EQ(pool.lists[0].size(), 3u) << "lists never shrink";

  // An empty slot makes its first object on the first request and reuses it afterwards.
  SceneObject* s = pool.GetPooledEffect(1, 0.5f);
  ASSERT_NE(s, nullptr);
  // Half a second is 30 steps; one more makes sure that the wait is over.
  driver.Steps(31);
  EXPECT_EQ(pool.GetPooledEffect(1, 0.5f), s);
  EXPECT_EQ(pool.lists[1].size(), 1u);
}

// A wait belongs to the request that began it and is not cancelled when the object is switched off
// early. The first runs from step 0 to 120, the second from 60 to 180, so the second use is cut at
// 120, after one second instead of two.
TEST_F(PoolTest, EarlySwitchOffLetsTheFirstWaitCutTheSecondUseShort) {
  game::ObjectPool& pool = MakePool({1, 0});
  SceneObject* e = pool.GetPooledEffect(0, 2);
  driver.Steps(60);
  e->SetActive(false);  // someone switches it off after 1 s
  ASSERT_EQ(pool.GetPooledEffect(0, 2), e);
  driver.Steps(60);  // the first sequence's 2 s end here
  EXPECT_FALSE(e->ActiveSelf());
}

// Unlike effects, these requests take no duration: the caller decides when the object goes on. A
// reused object arrives switched off, while one made because none was free arrives switched on, so
// a caller has to cope with both.
TEST_F(PoolTest, TakenObjectsAreTheCallersAndMadeOnesComeSwitchedOn) {
  game::ObjectPool& pool = MakePool({1, 0}, 1, 1);
  SceneObject* reused = pool.GetPooledObject(0);
  ASSERT_NE(reused, nullptr);
  EXPECT_FALSE(reused->ActiveSelf());
  EXPECT_EQ(reused->GetNode().Position(), (platform::Vec3{100, 100, 100}));
  // Still off, so asked again it is the same one; switched on by its caller, it stays taken.
  EXPECT_EQ(pool.GetPooledObject(0), reused);
  reused->SetActive(true);
  SceneObject* made = pool.GetPooledObject(0);
  ASSERT_NE(made, reused);
  EXPECT_TRUE(made->ActiveSelf());
  EXPECT_EQ(made->Parent(), &pool.GetObject());

  // Leaves: made when created sit under the pool; made on demand have no parent.
  game::LeafMove* first = pool.GetPooledLeafMove();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetObject().Parent(), &pool.GetObject());
  first->GetObject().SetActive(true);
  game::LeafMove* extra = pool.GetPooledLeafMove();
  ASSERT_NE(extra, first);
  EXPECT_EQ(extra->GetObject().Parent(), nullptr);
  EXPECT_TRUE(extra->GetObject().ActiveSelf());
  // Made switched on, it has already met its creation moment, unlike the leaves of the first fill.
  EXPECT_TRUE(extra->Created());
  game::LeafSpawner* spawner = pool.GetPooledLeafSpawner();
  ASSERT_NE(spawner, nullptr);
  EXPECT_FALSE(spawner->GetObject().ActiveSelf());
}

// With two slots the valid numbers are 0 and 1, so this tries one below, the first past the end
// and one well past it.
TEST_F(PoolTest, ASlotThatDoesNotExistHandsOutNothingAndSaysWhich) {
  game::ObjectPool& pool = MakePool({1, 1});
  for (int32_t slot : {-1, 2, 5}) {
    warnings.clear();
    EXPECT_EQ(pool.GetPooledEffect(slot, 1), nullptr);
    EXPECT_EQ(pool.GetPooledObject(slot), nullptr);
    // One warning from each of the two requests; clearing inside the loop keeps the slots apart.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("slot " + std::to_string(slot)), std::string::npos) << warnings[0];
  }
  EXPECT_EQ(pool.lists[0].size(), 1u);
}

// One refused set of fields: the JSON to load, then the location and the reason that the error
// text has to contain. PrintTo makes gtest show the case's name instead of the raw bytes of the
// struct.
struct BadPool {
  const char* name;
  const char* fields;
  const char* location;
  const char* reason;
  friend void PrintTo(const BadPool& c, std::ostream* os) { *os << c.name; }
};

class BadPoolFile : public PoolTest, public ::testing::WithParamInterface<BadPool> {};

TEST_P(BadPoolFile, IsRefusedNamingTheField) {
  testsupport::TempDir dir("pool-test");
  // The template really exists, so a case that names it can fail only for the setting under test.
  dir.Write("content/templates/Burst.json", R"({"object": {"name": "Burst"}})");
  platform::Json doc;
  std::string error;
  // The case's fields are spliced in as text. Asserting on the parse keeps a typing slip in a case
  // from passing as a refusal by the loader.
  ASSERT_TRUE(platform::ParseJson(
      std::string(
          R"({"objects": [{"name": "Pool", "behaviours": [{"type": "ObjectPool", "fields": )") +
          GetParam().fields + "}]}]}",
      doc, error))
      << error;
  platform::SceneLoader loader(platform::ContentRoot(dir.Path() / "content"), types);
  EXPECT_FALSE(loader.LoadSceneJson(doc, "level.json", driver.scene, library, error));
  EXPECT_NE(error.find("level.json"), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().location), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

// The lambda turns each name into part of the test's name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadPoolFile,
    ::testing::Values(
        BadPool{
            "AmountsShorterThanSlots",
            R"({"objects": ["templates/Burst.json", "templates/Burst.json"], "amountPool": [3]})",
            "/fields/amountPool", "amountPool has 1 entries for 2 templates"},
        BadPool{"EmptySlot", R"({"objects": [null], "amountPool": [1]})", "/fields/objects/0",
                "slot 0 has no template"},
        BadPool{"NegativeAmount", R"({"objects": ["templates/Burst.json"], "amountPool": [-1]})",
                "/fields/amountPool/0", "cannot be negative"},
        BadPool{"LeavesWithoutTemplate", R"({"leafMoveCount": 4})", "/fields/leafMoveCount",
                "needs its template"}),
    [](const ::testing::TestParamInfo<BadPool>& i) { return std::string(i.param.name); });

}  // namespace
