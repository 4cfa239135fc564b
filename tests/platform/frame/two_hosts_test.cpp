// Two hosts in one process, each playing a shipped level, frame by frame in turn: each issues
// handles from its own table, so neither resolves the other's handles or counts the other's
// objects. The game's single instances (the player, the game manager, ...) are process-wide by
// the game's rules and may name the other host's objects meanwhile; the hosts' tables are what
// is held apart here.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/editor/level_scene.h"
#include "game/register.h"
#include "platform/core/ref.h"
#include "platform/frame/host.h"
#include "platform/input/timeline.h"
#include "support/temp_dir.h"

namespace {

using platform::HandleKind;
using platform::ObjectRef;
using platform::SceneObject;

constexpr double kDt = 1.0 / 60;
constexpr int kFrames = 300;

// A host on one shipped level, played by one of its shipped scripted runs.
struct Player {
  Player(const testsupport::TempDir& dir, const std::string& scene, const std::string& run) {
    platform::HostConfig config;
    config.contentDir = RUNNER_CONTENT_DIR;
    config.settingsFile = dir / (scene + "-settings.json");
    config.startScene = scene;
    config.documentKinds = {game::LevelDocumentKind()};
    h = std::make_unique<platform::Host>(config);
    game::RegisterBehaviours(h->Types());
    h->GetLog().SetDebugOut({});
    h->GetLog().SetWarningOut({});
    std::string error;
    EXPECT_TRUE(platform::InputTimeline::Load(std::string(RUNNER_CONTENT_DIR) + "/inputs/" + run,
                                              timeline, error))
        << error;
    h->SetTimeline(&timeline);
    EXPECT_TRUE(h->Start(error)) << error;
  }
  platform::Scene& Scene() const { return h->ActiveScene(); }
  size_t Live() const { return h->Handles()->LiveCount(); }
  std::vector<SceneObject*> Objects() const {
    std::vector<SceneObject*> all;
    Scene().ForEachObject([&](SceneObject& o) {
      all.push_back(&o);
      return true;
    });
    return all;
  }

  platform::InputTimeline timeline;
  std::unique_ptr<platform::Host> h;
};

class TwoHosts : public ::testing::Test {
 protected:
  void SetUp() override {
    a = std::make_unique<Player>(dir, "Level1", "Level1Run.json");
    b = std::make_unique<Player>(dir, "Level2", "Level2Green.json");
    for (int f = 0; f < kFrames; ++f) {
      a->h->RunFrame(kDt);
      b->h->RunFrame(kDt);
    }
    ASSERT_EQ(a->h->GetSceneManager().ActiveSceneName(), "Level1");
    ASSERT_EQ(b->h->GetSceneManager().ActiveSceneName(), "Level2");
  }

  testsupport::TempDir dir{"two-hosts"};
  std::unique_ptr<Player> a, b;
};

TEST_F(TwoHosts, NeitherResolvesTheOthersHandles) {
  // Both started by reading the same build list, so their tables issued alike: pairs of objects
  // with the same index, and the same generation, are expected, and are the hard case.
  int sameSlot = 0;
  for (auto [self, other] : {std::pair{a.get(), b.get()}, std::pair{b.get(), a.get()}}) {
    const platform::HandleTable& mine = *self->h->Handles();
    const platform::HandleTable& theirs = *other->h->Handles();
    for (SceneObject* o : self->Objects()) {
      const platform::Handle handle = o->GetHandle();
      ASSERT_EQ(mine.Resolve(handle, HandleKind::kObject), o) << o->Path();
      EXPECT_EQ(theirs.Resolve(handle, HandleKind::kObject), nullptr) << o->Path();
      for (const auto& behaviour : o->Behaviours())
        EXPECT_EQ(theirs.Resolve(behaviour->GetHandle(), HandleKind::kBehaviour), nullptr)
            << o->Path() << " " << behaviour->TypeName();
      const platform::Handle twin{handle.index, handle.generation, theirs.Number()};
      if (theirs.Resolve(twin, HandleKind::kObject)) ++sameSlot;
    }
  }
  EXPECT_GT(sameSlot, 0) << "no two objects shared a slot: the check above proved little";
}

TEST_F(TwoHosts, ARefOfOneNeverFindsTheOthersObjectAtTheSameSlot) {
  // An object of A whose index and generation B's table also holds, for an object of B.
  SceneObject* mine = nullptr;
  SceneObject* twin = nullptr;
  for (SceneObject* o : a->Objects()) {
    const platform::Handle h = o->GetHandle();
    twin = static_cast<SceneObject*>(b->h->Handles()->Resolve(
        {h.index, h.generation, b->h->Handles()->Number()}, HandleKind::kObject));
    if (twin && !o->Parent() && !twin->Parent()) {
      mine = o;
      break;
    }
  }
  ASSERT_NE(mine, nullptr) << "no root object of A shares its slot with one of B";
  const ObjectRef ref = mine;
  const ObjectRef twinRef = twin;
  EXPECT_EQ(ref.Get(), mine);
  EXPECT_EQ(twinRef.Get(), twin);
  EXPECT_FALSE(ref == twinRef);

  // Gone from A, the reference reads empty though B still holds an object in that very slot.
  a->Scene().Destroy(*mine);
  a->h->RunFrame(kDt);
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_EQ(twinRef.Get(), twin);
  b->h->RunFrame(kDt);
  EXPECT_EQ(twinRef.Get(), twin);
}

TEST_F(TwoHosts, EachCountsOnlyItsOwnObjects) {
  const size_t liveA = a->Live();
  const size_t liveB = b->Live();
  EXPECT_GT(liveA, a->Objects().size());  // the level's objects and behaviours, and the templates'
  EXPECT_GT(liveB, b->Objects().size());

  // B plays on, spawning and recycling what it does: A's count stands still.
  for (int f = 0; f < 60; ++f)
    b->h->RunFrame(kDt);
  EXPECT_EQ(a->Live(), liveA);

  // Objects made and destroyed in one host move its own count alone.
  for (auto [self, other] : {std::pair{a.get(), b.get()}, std::pair{b.get(), a.get()}}) {
    const size_t own = self->Live();
    const size_t others = other->Live();
    std::vector<SceneObject*> made;
    for (int i = 0; i < 5; ++i)
      made.push_back(&self->Scene().CreateObject("Extra" + std::to_string(i)));
    EXPECT_EQ(self->Live(), own + 5);
    EXPECT_EQ(other->Live(), others);
    for (SceneObject* o : made)
      self->Scene().Destroy(*o);
    self->Scene().EndOfFrame();
    EXPECT_EQ(self->Live(), own);
    EXPECT_EQ(other->Live(), others);
  }
}

TEST_F(TwoHosts, ARefThatOutlivesItsHostReadsEmpty) {
  // As the game's single instances do when a host ends and another plays on.
  const ObjectRef kept = a->Objects().front();
  const ObjectRef other = b->Objects().front();
  ASSERT_NE(kept.Get(), nullptr);
  a.reset();
  EXPECT_EQ(kept.Get(), nullptr);
  EXPECT_FALSE(kept);
  for (int f = 0; f < 60; ++f)
    b->h->RunFrame(kDt);
  EXPECT_EQ(kept.Get(), nullptr);
  EXPECT_NE(other.Get(), nullptr);
}

}  // namespace
