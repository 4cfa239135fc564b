// The demo mode plays the shipped game from the boot scene as a finger would: every level won
// with the green finale, no obstacle touched, a lost level restarted, the same events every run,
// and nothing allocated by it once a level is read.
#include "apps/runner/autoplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/editor/level_scene.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_counter.h"
#include "game/hazards/final_contoller.h"
#include "game/hazards/obstacle.h"
#include "game/register.h"
#include "game/runner/player_move.h"
#include "platform/physics/collider.h"
#include "support/alloc_count.h"
#include "support/level_content.h"
#include "support/temp_dir.h"

namespace {

using game::PlayerState;

constexpr double kDt = 1.0 / 60;

// What one level's run came to, as the game itself records it.
struct Outcome {
  std::string scene;
  double startedAfter = -1;  // seconds from the load to the first press taking effect
  bool finished = false;     // crossed the finish line
  PlayerState look = PlayerState::NORMAL;
  int32_t balance = -1;  // at the finish line
  bool grass = false;    // the green finale's grass came on
  bool died = false;     // an obstacle was touched
  // The least sideways gap between the character's collider and an obstacle's while they
  // overlap along the road.
  float clearance = 1e9f;
  int redTaken = 0;  // times the score fell: a red item collected
  bool won = false, lost = false;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << o.scene << ": started after " << o.startedAfter << " s, finished " << o.finished
             << ", look " << static_cast<int>(o.look) << ", balance " << o.balance << ", grass "
             << o.grass << ", died " << o.died << ", clearance " << o.clearance << ", red "
             << o.redTaken << ", won " << o.won << ", lost " << o.lost;
}

// A host on a content folder with the autoplay feeding its input, watched from outside.
class Session {
 public:
  Session(const std::filesystem::path& content, const std::filesystem::path& settings,
          const std::string& startScene = "", uint64_t seed = 1) {
    platform::HostConfig config;
    config.contentDir = content;
    config.documentKinds = {game::LevelDocumentKind()};
    config.settingsFile = settings;
    config.startScene = startScene;
    config.seed = seed;
    host_ = std::make_unique<platform::Host>(config);
    game::RegisterBehaviours(host_->Types());
    host_->GetLog().SetDebugOut({});
    host_->GetLog().SetWarningOut([this](const std::string& w) { warnings.push_back(w); });
    std::string error;
    started = host_->Start(error);
    EXPECT_TRUE(started) << error;
    autoplay_ = std::make_unique<runner::Autoplay>(*host_);
    outcomes.reserve(16);
  }

  platform::Host& Host() { return *host_; }
  int32_t Counter() { return host_->Settings().GetInt(game::kPlayerLevelKey, 1); }

  // One frame. With countAutoplay, the autoplay's share of every frame after the one that reads
  // a new level is counted for allocations, and so is the whole frame while the character runs
  // (from the first press to the finish or a crash): the game's part must not allocate either.
  void Frame() {
    if (countAutoplay && framesInScene_ >= 2) {
      testsupport::CountingScope counting;
      autoplay_->BeforeFrame();
      ++countedFrames;
    } else {
      autoplay_->BeforeFrame();
    }
    const game::PlayerMove* p = game::PlayerMove::player.Get();
    if (countAutoplay && p && p->IsStarted() && !p->isDead && !p->isFinish) {
      const uint64_t before = testsupport::CurrentAllocCounts().allocations;
      const int loads = host_->SceneLoads();
      {
        testsupport::CountingScope counting;
        host_->RunFrame(kDt);
      }
      const uint64_t made = testsupport::CurrentAllocCounts().allocations - before;
      // A mown lawn loads the next level in the middle of the run: that frame builds a scene.
      if (host_->SceneLoads() != loads) {
        sceneSwitchAllocs += made;
      } else {
        runningFrameAllocs += made;
        ++runningFrames;
      }
    } else {
      host_->RunFrame(kDt);
    }
    Observe();
  }

  // Frames until `done` holds or the time is up; false when the time ran out.
  template <class Fn>
  bool RunUntil(Fn done, double seconds) {
    for (double t = 0; t < seconds; t += kDt) {
      if (done()) return true;
      Frame();
    }
    return done();
  }

  std::vector<Outcome> outcomes;
  std::vector<std::string> warnings;
  bool started = false;
  bool countAutoplay = false;
  int countedFrames = 0;
  int runningFrames = 0;
  uint64_t runningFrameAllocs = 0;
  uint64_t sceneSwitchAllocs = 0;
  float maxPointerStep = 0;  // pixels between two frames
  bool pointerOffScreen = false;
  uint64_t eventsHash = 1469598103934665603ull;  // the pointer frame by frame

 private:
  void Observe() {
    platform::Scene& scene = host_->ActiveScene();
    ++framesInScene_;
    if (host_->SceneLoads() != loads_) {
      loads_ = host_->SceneLoads();
      framesInScene_ = 0;
      loadedAt_ = host_->Clock().now;
      finish_ = scene.FindFirst<game::FinalContoller>();
      if (finish_) outcomes.push_back(Outcome{scene.Name()});
      obstacles_.clear();
      lastBalance_ = -1;
      scene.FindAll(obstacles_);
    }
    const platform::Input& in = host_->GetInput();
    const platform::Vec3 at = in.PointerPosition();
    if (framesSeen_++ > 0)
      maxPointerStep = std::max(maxPointerStep, std::hypot(at.x - last_.x, at.y - last_.y));
    last_ = at;
    pointerOffScreen |= at.x < 0 || at.y < 0 || at.x > static_cast<float>(in.ScreenWidth()) ||
                        at.y > static_cast<float>(in.ScreenHeight());
    for (float v : {at.x, at.y, in.PointerHeld() ? 1.0f : 0.0f}) {
      uint32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      eventsHash = (eventsHash ^ bits) * 1099511628211ull;
    }

    game::FinalContoller* finish = finish_.Get();
    const game::PlayerMove* p = game::PlayerMove::player.Get();
    if (outcomes.empty() || !finish || !p) return;
    Outcome& o = outcomes.back();
    o.died |= p->isDead;
    if (lastBalance_ >= 0 && p->balance < lastBalance_) ++o.redTaken;
    lastBalance_ = p->balance;
    if (p->IsStarted() && !p->isDead && !p->isFinish)
      o.clearance = std::min(o.clearance, Clearance(*p));
    if (p->IsStarted() && o.startedAfter < 0) o.startedAfter = host_->Clock().now - loadedAt_;
    if (finish->isFinish && !o.finished) {
      o.finished = true;
      o.look = p->transformation->state;
      o.balance = p->balance;
    }
    if (const platform::SceneObject* g = finish->grassEffect.Get()) o.grass |= g->ActiveSelf();
    if (const game::GameManager* gm = game::GameManager::gm.Get(); gm && gm->Settled()) {
      o.won |= gm->winPanel->ActiveSelf();
      o.lost |= gm->losePanel->ActiveSelf();
    }
  }

  // Measured in the path's frame at the character, from the obstacles' box triggers.
  float Clearance(const game::PlayerMove& p) const {
    const platform::PathFollower* f = p.splineFollower.Get();
    const platform::Path* path = f ? f->GetPath() : nullptr;
    const auto* capsule = p.GetObject().GetBehaviour<platform::CapsuleCollider>();
    if (!path || !capsule) return 1e9f;
    const platform::PathSample at = path->Evaluate(f->Distance());
    const float x = p.GetNode().LocalPosition().x, r = capsule->radius;
    float least = 1e9f;
    for (const game::Obstacle* ob : obstacles_) {
      const auto* box = ob->GetObject().GetBehaviour<platform::BoxCollider>();
      if (!box) continue;
      const platform::Node& n = ob->GetObject().GetNode();
      const platform::Vec3 d = n.TransformPoint(box->center) - at.position;
      const platform::Vec3 half = platform::Scale(box->size, n.LossyScale()) * 0.5f;
      if (std::fabs(platform::Dot(d, at.forward)) > half.z + r) continue;
      least = std::min(least, std::fabs(platform::Dot(d, at.Right()) - x) - half.x - r);
    }
    return least;
  }

  std::unique_ptr<platform::Host> host_;
  std::unique_ptr<runner::Autoplay> autoplay_;
  std::vector<game::Obstacle*> obstacles_;
  int32_t lastBalance_ = -1;
  platform::Ref<game::FinalContoller> finish_;
  int loads_ = -1;
  int framesInScene_ = 0;
  double loadedAt_ = 0;
  int framesSeen_ = 0;
  platform::Vec3 last_;
};

const std::filesystem::path kContent = RUNNER_CONTENT_DIR;

// Every level holds a dozen or more green items against a start of 45 to 55 and ten points an
// item; a run that takes most of the green and none of the red ends at the top look, 80 or more.
// The green finale itself needs 60.
constexpr int32_t kHighBalance = 80;

TEST(Autoplay, WinsEveryShippedLevelFromBootWithTheGreenFinaleAndTouchesNoObstacle) {
  testsupport::TempDir dir("autoplay");
  Session s(kContent, dir / "settings.json");
  ASSERT_TRUE(s.started);
  s.countAutoplay = true;
  testsupport::ResetAllocCounts();
  ASSERT_TRUE(s.RunUntil([&] { return s.Counter() >= 7; }, 480))
      << "the level counter stopped at " << s.Counter()
      << "; last: " << (s.outcomes.empty() ? Outcome{} : s.outcomes.back());
  EXPECT_GT(s.countedFrames, 60 * 180) << "the count covers the six levels";
  EXPECT_GT(s.runningFrames, 60 * 60);
  EXPECT_EQ(s.runningFrameAllocs, 0u) << "the game allocated while the character ran";
  EXPECT_EQ(testsupport::CurrentAllocCounts().allocations - s.sceneSwitchAllocs, 0u)
      << "something allocated per frame";

  // The first six of the build list: levels 4 and 5 are level files made in the editor, level 6
  // the first of the generator's (every level of the list has its own proof by the demo:
  // tests/tools/CMakeLists.txt).
  ASSERT_GE(s.outcomes.size(), 6u);
  const char* scenes[] = {"Level1", "Level2", "Level3", "Level4", "Level5", "Level6"};
  for (size_t i = 0; i < 6; ++i) {
    const Outcome& o = s.outcomes[i];
    SCOPED_TRACE(::testing::Message() << o);
    EXPECT_EQ(o.scene, scenes[i]);
    EXPECT_GT(o.startedAfter, 0.5) << "a moment passes before the first press";
    EXPECT_LT(o.startedAfter, 2.0);
    EXPECT_FALSE(o.died) << "an obstacle was touched";
    EXPECT_GT(o.clearance, 0.05f);
    EXPECT_EQ(o.redTaken, 0) << "every red item of the shipped levels can be steered round";
    EXPECT_FALSE(o.lost);
    EXPECT_TRUE(o.finished);
    EXPECT_TRUE(o.won);
    EXPECT_TRUE(o.look == PlayerState::GREEN1 || o.look == PlayerState::GREEN2)
        << "look " << static_cast<int>(o.look);
    EXPECT_TRUE(o.grass) << "the green finale plays";
    EXPECT_GE(o.balance, kHighBalance);
  }
  // A finger's drag: no jumps (1400 px/s is 23 px a frame), never off the screen.
  EXPECT_LE(s.maxPointerStep, 24.0f);
  EXPECT_FALSE(s.pointerOffScreen);
  EXPECT_TRUE(s.warnings.empty()) << s.warnings.front();
}

TEST(Autoplay, TwoRunsFeedTheSameEventsAndEndInTheSameState) {
  uint64_t hashes[2], events[2];
  for (int run = 0; run < 2; ++run) {
    testsupport::TempDir dir("autoplay-det");
    Session s(kContent, dir / "settings.json", "", 7);
    ASSERT_TRUE(s.started);
    ASSERT_TRUE(s.RunUntil([&] { return s.Counter() >= 2; }, 90));
    ASSERT_EQ(s.outcomes.size(), 2u);  // into the second level, which has begun to run
    s.RunUntil([] { return false; }, 3);
    hashes[run] = s.Host().StateHash();
    events[run] = s.eventsHash;
  }
  EXPECT_EQ(hashes[0], hashes[1]);
  EXPECT_EQ(events[0], events[1]);
}

// The planner reads the scene, not the shipped layout: the same levels mirrored (every item
// and obstacle moved to the other side of the road, so the left lane is the blocked one) are
// won green without a touch.
class MirroredLevel : public ::testing::TestWithParam<const char*> {};

TEST_P(MirroredLevel, IsWonGreenWithoutATouch) {
  testsupport::LevelContent content("autoplay-mirror");
  platform::Json scene = content.ReadScene(std::string("scenes/") + GetParam() + ".json");
  int mirrored = 0;
  for (platform::Json& group : scene["objects"]) {
    if (group["name"] == "Items") {
      for (platform::Json& row : group["children"])
        for (platform::Json& b : row["behaviours"])
          if (b["type"] == "ObjectController") {
            b["fields"]["offset"][0] = -b["fields"]["offset"][0].get<double>();
            ++mirrored;
          }
    }
    if (group["name"] == "Hazards") {
      for (platform::Json& holder : group["children"])
        for (platform::Json& obstacle : holder["children"]) {
          obstacle["position"][0] = -obstacle["position"][0].get<double>();
          ++mirrored;
        }
    }
  }
  ASSERT_GE(mirrored, 8);
  std::vector<platform::Json> trace;
  std::vector<std::string> warnings;
  std::string error;
  content.WriteScene("scenes/Test.json", scene);
  Session s(content.Root(), content.Dir() / "settings.json",
            (content.Root() / "scenes/Test.json").string());
  ASSERT_TRUE(s.started);
  ASSERT_TRUE(s.RunUntil([&] { return !s.outcomes.empty() && s.outcomes[0].won; }, 60));
  const Outcome& o = s.outcomes[0];
  SCOPED_TRACE(::testing::Message() << o);
  EXPECT_FALSE(o.died);
  EXPECT_GT(o.clearance, 0.05f);
  EXPECT_TRUE(o.grass);
  EXPECT_GE(o.balance, kHighBalance);
}

INSTANTIATE_TEST_SUITE_P(Shipped, MirroredLevel, ::testing::Values("Level1", "Level2", "Level3"));

// A long level with ten times the shell's props: whatever the level holds is sized when it is
// read, so the run allocates nothing however many props and items the level has.
TEST(Autoplay, AllocatesNothingWhileRunningALongLevelWithTenTimesTheProps) {
  testsupport::LevelContent content("autoplay-props");
  platform::Json shell = content.ReadScene("scenes/LevelShell.json");
  int controllers = 0;
  std::function<void(platform::Json&)> scale = [&](platform::Json& objects) {
    for (platform::Json& o : objects) {
      if (o.contains("behaviours"))
        for (platform::Json& b : o["behaviours"])
          if (b["type"] == "ObjectController" && b["fields"].contains("copiesPer100Units")) {
            b["fields"]["copiesPer100Units"] = b["fields"]["copiesPer100Units"].get<double>() * 10;
            ++controllers;
          }
      if (o.contains("children")) scale(o["children"]);
    }
  };
  scale(shell["objects"]);
  ASSERT_GE(controllers, 8);
  content.WriteScene("scenes/LevelShell.json", shell);

  // 2,000 units of straight road in legs of 20, items every few units over the three lanes.
  constexpr int kRoads = 100, kItems = 400;
  platform::Json level = {{"format", 1}, {"kind", "level"}};
  platform::Json roads = platform::Json::array(), points = platform::Json::array();
  for (int k = 0; k < kRoads; ++k)
    roads.push_back({{"direction", "forward"}, {"length", 20}, {"rise", 0}});
  for (int k = 0; k < 2 * kRoads; ++k)
    points.push_back({0.0, 0.0, 10.0 * k});
  const double end = 10.0 * (2 * kRoads - 1);
  const char* templates[] = {"templates/items/NaturalItem.json", "templates/items/HarmfulItem.json",
                             "templates/items/NaturalItem.json"};
  platform::Json items = platform::Json::array();
  for (int t = 0; t < 3; ++t) {
    platform::Json positions = platform::Json::array();
    for (int i = t; i < kItems; i += 3)
      positions.push_back(
          {{"position", {(i % 3 - 1) * 1.5, 0.05, 30.0 + (end - 40.0) * i / kItems}},
           {"rotation", {0.0, 0.0, 0.0, 1.0}}});
    items.push_back({{"template", templates[t]}, {"positions", positions}});
  }
  level["roads"] = roads;
  level["points"] = points;
  level["items"] = items;
  const std::filesystem::path file = content.Dir() / "Long.json";
  testsupport::WriteFile(file, level.dump());

  Session s(content.Root(), content.Dir() / "settings.json", file.string());
  ASSERT_TRUE(s.started);
  s.countAutoplay = true;
  s.RunUntil([] { return false; }, 30);
  ASSERT_FALSE(s.outcomes.empty());
  EXPECT_FALSE(s.outcomes[0].died);
  EXPECT_GT(s.runningFrames, 60 * 25) << "the character ran for most of the 30 s";
  EXPECT_EQ(s.runningFrameAllocs, 0u) << "the game allocated while the character ran";
  EXPECT_TRUE(s.warnings.empty()) << s.warnings.front();
}

// An obstacle as wide as the road cannot be steered round: the level is lost, the autoplay taps
// Restart, and the level starts over and is run again.
TEST(Autoplay, RestartsALostLevel) {
  testsupport::LevelContent content("autoplay-lose");
  platform::Json scene = content.ReadScene("scenes/Level1.json");
  platform::Json& wall = testsupport::LevelContent::Object(scene, "Hazards/Obstacle0/Block");
  wall["position"] = platform::Json::array({0, 0, 0});
  wall["scale"] = platform::Json::array({5, 1, 1});
  content.WriteScene("scenes/Test.json", scene);
  Session s(content.Root(), content.Dir() / "settings.json",
            (content.Root() / "scenes/Test.json").string());
  ASSERT_TRUE(s.started);
  ASSERT_TRUE(s.RunUntil([&] { return s.outcomes.size() >= 2; }, 40)) << "no restart";
  EXPECT_TRUE(s.outcomes[0].died);
  EXPECT_TRUE(s.outcomes[0].lost);
  EXPECT_EQ(s.outcomes[1].scene, s.outcomes[0].scene);
  ASSERT_TRUE(s.RunUntil([&] { return s.outcomes[1].startedAfter > 0; }, 5));
  EXPECT_EQ(s.Counter(), 1) << "a restart keeps the level";
}

}  // namespace
