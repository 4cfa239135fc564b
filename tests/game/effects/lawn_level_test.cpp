// The shipped lawn level played by a finger: held straight it mows too little and ends at the
// finish line as any level does; weaving from side to side mows past 95 % and the level after it
// in the build list loads, with the level counter left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "game/editor/level_scene.h"
#include "game/effects/lawn/grass_field.h"
#include "game/effects/lawn/percentage_checker.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_counter.h"
#include "game/register.h"
#include "game/runner/player_move.h"
#include "platform/frame/host.h"
#include "support/temp_dir.h"

namespace {

constexpr double kDt = 1.0 / 60;

struct Mowing {
  float mown = 0;  // the share last measured in the lawn (before a frame that replaced it)
  bool won = false, lost = false, finished = false;
  std::string sceneAfter;
  int32_t counter = 0;
};

// weave: turn back towards the other edge once this close to the one steered for; 0 holds
// the start lane. period: instead, swing the finger from one side to the other and back in this
// many seconds whatever the character does, as a hand does.
Mowing Play(float weave, float period = 0) {
  testsupport::TempDir dir("lawn-level");
  platform::HostConfig config;
  config.contentDir = RUNNER_CONTENT_DIR;
  config.documentKinds = {game::LevelDocumentKind()};
  config.settingsFile = dir / "settings.json";
  config.startScene = "Lawn";
  platform::Host h(config);
  game::RegisterBehaviours(h.Types());
  h.GetLog().SetDebugOut({});
  std::string error;
  EXPECT_TRUE(h.Start(error)) << error;
  const int loads = h.SceneLoads();
  platform::Input& in = h.GetInput();
  const float pressX = 270, y = 600;
  float side = 1;
  Mowing run;
  for (int frame = 0; frame < 60 * 60 && h.SceneLoads() == loads; ++frame) {
    if (frame == 40) in.PointerDown(pressX, y);
    const game::PlayerMove* p = game::PlayerMove::player.Get();
    if (frame > 40 && (weave > 0 || period > 0) && p) {
      const float x = p->GetNode().LocalPosition().x;
      if (period > 0)
        side = std::fmod((frame - 40) * kDt, period) < period / 2 ? 1.0f : -1.0f;
      else if (std::fabs(x - side * p->maxDistance) < weave)
        side = -side;
      // Far enough past the drag's reach that the offset asked for is the full 2.3.
      in.PointerMove(pressX + side * 200, y);
    }
    h.RunFrame(kDt);
    if (h.SceneLoads() != loads) break;
    if (auto* c = h.ActiveScene().FindFirst<Wexo::Lawn::PercentageChecker>())
      run.mown = c->percentage;
    if (p) run.finished |= p->isFinish;
    if (const game::GameManager* gm = game::GameManager::gm.Get(); gm && gm->Settled()) {
      run.won |= gm->winPanel->ActiveSelf();
      run.lost |= gm->losePanel->ActiveSelf();
      if (run.won || run.lost) break;
    }
  }
  run.sceneAfter = h.GetSceneManager().ActiveSceneName();
  run.counter = h.Settings().GetInt(game::kPlayerLevelKey, -5);
  return run;
}

TEST(LawnLevel, HeldStraightItMowsTooLittleAndEndsAtTheFinishLine) {
  const Mowing run = Play(0);
  EXPECT_TRUE(run.finished);
  EXPECT_TRUE(run.won);
  EXPECT_EQ(run.sceneAfter, "Lawn");
  EXPECT_GT(run.mown, 0.55f) << "the marking is as wide as the reach's gap to the edges";
  EXPECT_LT(run.mown, 0.80f);
}

TEST(LawnLevel, WeavingFromEdgeToEdgeMowsPast95PercentAndTheNextLevelLoads) {
  const Mowing run = Play(1.2f);
  EXPECT_FALSE(run.finished) << "the lawn was mown before the finish line";
  EXPECT_FALSE(run.won);
  // The frame that passed 95 % replaced the scene; the one before measured just short of it.
  EXPECT_GT(run.mown, 0.9f);
  EXPECT_EQ(run.sceneAfter, "Level11") << "the level after the lawn in the build list";
  EXPECT_EQ(run.counter, -5) << "the level counter is left alone";
}

// A hand swinging the finger across the screen and back, neither fast nor slow, mows the lawn
// before the finish line; a slow swing that lingers at the sides does not.
TEST(LawnLevel, AHandsSteadySwingMowsItAndASlowOneDoesNot) {
  struct Case {
    float period;
    bool mows;
  };
  for (const Case c : {Case{1.2f, true}, Case{1.5f, true}, Case{3.0f, false}}) {
    SCOPED_TRACE(c.period);
    const Mowing run = Play(0, c.period);
    EXPECT_EQ(run.finished, !c.mows);
    EXPECT_EQ(run.sceneAfter, c.mows ? "Level11" : "Lawn") << "mown " << run.mown;
  }
}

TEST(LawnLevel, ALazyWeaveThatTurnsEarlyFallsShort) {
  const Mowing run = Play(2.6f);
  EXPECT_TRUE(run.finished);
  EXPECT_LT(run.mown, 0.95f);
}

// Its grass is megabytes of meshes: a lawn loaded again builds into those the last one handed
// back to the host, so the soak's memory stays flat.
TEST(LawnLevel, LoadedAgainItBuildsItsGrassIntoTheMeshesItLeft) {
  testsupport::TempDir dir("lawn-again");
  platform::HostConfig config;
  config.contentDir = RUNNER_CONTENT_DIR;
  config.settingsFile = dir / "settings.json";
  config.startScene = "Lawn";
  config.documentKinds = {game::LevelDocumentKind()};
  platform::Host h(config);
  game::RegisterBehaviours(h.Types());
  h.GetLog().SetDebugOut({});
  std::string error;
  ASSERT_TRUE(h.Start(error)) << error;
  const auto meshes = [&h] {
    std::vector<Wexo::Lawn::GrassField*> fields;
    h.ActiveScene().FindAll(fields);
    std::set<const platform::Mesh*> out;
    for (const auto* f : fields)
      out.insert(&f->GetMesh());
    return out;
  };
  h.RunFrame(kDt);
  const std::set<const platform::Mesh*> first = meshes();
  ASSERT_GT(first.size(), 1u);
  EXPECT_EQ(h.GetSpareMeshes().Count(), 0u);

  const int loads = h.SceneLoads();
  h.GetSceneManager().LoadScene("Lawn");
  h.RunFrame(kDt);
  ASSERT_EQ(h.SceneLoads(), loads + 1);
  EXPECT_EQ(h.GetSpareMeshes().Count(), first.size()) << "every field handed its mesh back";
  h.RunFrame(kDt);
  EXPECT_EQ(meshes(), first);
  EXPECT_EQ(h.GetSpareMeshes().Count(), 0u);
}

}  // namespace
