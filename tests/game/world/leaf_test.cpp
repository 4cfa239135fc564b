#include <gtest/gtest.h>

#include "world_fixture.h"

#include <cmath>
#include <set>

#include "game/world/leaf_spawner.h"
#include "game/world/tree_controller.h"

namespace world_test {
namespace {

using platform::Vec3;

class Leaves : public WorldFixture {
 protected:
  void StartWithSpawner(int32_t leafCount) {
    platform::Json spawner = {
        {"name", "Spawner"},
        {"position", {3, 4, 30}},
        {"behaviours", {{{"type", "LeafSpawner"}, {"fields", {{"leafCount", leafCount}}}}}}};
    Start(50, {Prop("TreeA", "Tree", {8, 0, 30}), spawner});
    spawner_ = &Get<game::LeafSpawner>("Spawner");
  }
  std::vector<game::LeafMove*> Flying() {
    std::vector<game::LeafMove*> out;
    for (const auto& l : Pool().leafList)
      if (l && l->GetObject().ActiveSelf()) out.push_back(l.Get());
    return out;
  }
  game::LeafSpawner* spawner_ = nullptr;
};

// 20 leaves on the ring of radius 3 one unit below, each flying to one of the tree's clusters;
// the spawner is off 0.05 s later with an empty list and forgets its tree.
TEST_F(Leaves, ABurstRingsTheSpawnerAndFliesToTheClusters) {
  StartWithSpawner(20);
  auto& tree = Get<game::TreeController>("TreeA");
  tree.leafs.push_back(tree.leafs[0]);  // four entries, one cluster twice
  spawner_->controller = &tree;
  const Vec3 at = spawner_->GetNode().Position();
  spawner_->Spawn();
  ASSERT_EQ(spawner_->leafs.size(), 20u);
  std::set<std::string> clusters;
  for (const auto& ref : spawner_->leafs) {
    game::LeafMove& leaf = *ref;
    const Vec3 p = leaf.GetNode().Position();
    EXPECT_NEAR(p.y, at.y - 1, 1e-4);
    EXPECT_NEAR(std::hypot(p.x - at.x, p.z - at.z), 3, 1e-4);
    EXPECT_TRUE(leaf.HasTarget());
    EXPECT_GE(leaf.Speed(), 2);
    EXPECT_LE(leaf.Speed(), 6);
    bool onCluster = false;
    for (const auto& c : tree.leafs)
      if (platform::Approximately(leaf.TargetPos(), c->GetNode().Position())) {
        onCluster = true;
        clusters.insert(c->Path());
      }
    EXPECT_TRUE(onCluster);
  }
  EXPECT_GE(clusters.size(), 2u) << "targets are drawn per leaf";
  Frames(3);
  EXPECT_FALSE(spawner_->GetObject().ActiveSelf());
  EXPECT_TRUE(spawner_->leafs.empty());
  EXPECT_EQ(spawner_->controller.Get(), nullptr);
  EXPECT_EQ(spawner_->target.Get(), &spawner_->GetObject());
  EXPECT_EQ(Flying().size(), 20u) << "the leaves fly on";
  Seconds(8);
  EXPECT_TRUE(Flying().empty()) << "each switched itself off near its cluster";
}

// Without a tree every leaf flies 2 units above the target; a burst of 0 still ends the spawner.
TEST_F(Leaves, WithoutATreeTheyFlyAboveTheTargetAndAnEmptyBurstStillEnds) {
  StartWithSpawner(5);
  spawner_->target = &Find("TreeA");
  spawner_->Spawn();
  for (const auto& ref : spawner_->leafs)
    EXPECT_TRUE(platform::Approximately(ref->TargetPos(),
                                        Find("TreeA").GetNode().Position() + Vec3{0, 2, 0}));
  Frames(4);
  EXPECT_EQ(spawner_->target.Get(), &spawner_->GetObject());

  spawner_->GetObject().SetActive(true);
  spawner_->leafCount = 0;
  const size_t flying = Flying().size();
  spawner_->Spawn();
  EXPECT_EQ(Flying().size(), flying);
  Frames(4);
  EXPECT_FALSE(spawner_->GetObject().ActiveSelf());
}

// Spawn on a switched-off spawner does nothing and says so once.
TEST_F(Leaves, SpawnWhileSwitchedOffOnlyWarns) {
  StartWithSpawner(5);
  spawner_->GetObject().SetActive(false);
  warnings_.clear();
  spawner_->Spawn();
  EXPECT_TRUE(Flying().empty());
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("switched off"), std::string::npos) << warnings_[0];
}

// A leaf flies in a straight line at its speed and stops within 1 unit: 9 units at speed 4 are
// 2 seconds; a target already within 1 unit ends it on its first frame.
TEST_F(Leaves, FlightTakesItsTimeAndEndsWithinOneUnit) {
  StartWithSpawner(1);
  game::LeafMove& leaf = *Pool().GetPooledLeafMove();
  leaf.GetNode().SetPosition({0, 10, 50});
  leaf.GetObject().SetActive(true);
  leaf.GetNode().SetPosition({0, 10, 50});
  // A known speed: the drawn one is replaced through a fresh enable only, so measure with it.
  const float speed = leaf.Speed();
  const float distance = 9;
  leaf.GetTarget({0, 10, 50 + distance});
  const double start = Now();
  double off = -1;
  while (Now() - start < 6) {
    Frames(1);
    if (!leaf.GetObject().ActiveSelf()) {
      off = Now() - start;
      break;
    }
    const Vec3 p = leaf.GetNode().Position();
    ASSERT_NEAR(p.x, 0, 1e-4);
    ASSERT_NEAR(p.y, 10, 1e-4);
  }
  EXPECT_NEAR(off, (distance - 1) / speed, 2 * kFrame);
  EXPECT_FALSE(leaf.HasTarget());

  leaf.GetObject().SetActive(true);
  leaf.GetTarget(leaf.GetNode().Position() + Vec3{0.5f, 0, 0});
  Frames(1);
  EXPECT_FALSE(leaf.GetObject().ActiveSelf());
}

}  // namespace
}  // namespace world_test
