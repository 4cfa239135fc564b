// The demo mode plays the shipped game for 200 levels in a row, from the boot scene: each win
// continues to the next level, each loss restarts it. The demo mode wins every shipped level, so
// every fourth run (or the next with an obstacle) is made to crash into its first obstacle, as a
// player's finger would, and the
// loss and the restart are soaked too. Nothing may leak (the sanitizer build
// checks at exit), warn or grow: resident memory after the last level stays within 10% of what
// it was after the tenth, when every level has been loaded at least once and the pools and
// caches have reached their size. Levels differ in size (the lawn level holds a few MB more than
// the others), so each figure is the most over a window of two rounds of the build list: the
// window ending at level 10 (or later, for a long list) against the one ending at level 200.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "apps/runner/autoplay.h"
#include "game/editor/level_scene.h"
#include "game/flow/game_manager.h"
#include "game/hazards/obstacle.h"
#include "game/register.h"
#include "game/runner/player_move.h"
#include "platform/frame/host.h"
#include "platform/physics/collider.h"
#include "support/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
// Freed blocks wait in the sanitizer's quarantine (256 MB by default) before reuse, so resident
// memory would climb for hundreds of levels whatever the game does. A small quarantine fills in
// the first level and leaves the game's own memory to be measured; options given in ASAN_OPTIONS
// still win.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=4:thread_local_quarantine_size_kb=256";
}
#endif

namespace {

constexpr int kLevels = 200;
constexpr int kBaselineLevel = 10;
constexpr double kDt = 1.0 / 60;
// No shipped level takes a minute, win or loss.
constexpr double kMaxSecondsPerLevel = 90;
constexpr int kLoseEvery = 4;
// Into the run, so the character is moving and the items and effects are live.
constexpr double kCrashAfterSeconds = 5;

// From /proc/self/status, in kB: "VmRSS" now, "VmHWM" the peak.
long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  return -1;
}

TEST(Soak, TwoHundredLevelsOfAutoplayKeepMemoryFlat) {
  testsupport::TempDir dir("soak");
  platform::HostConfig config;
  config.contentDir = RUNNER_CONTENT_DIR;
  config.documentKinds = {game::LevelDocumentKind()};
  config.settingsFile = dir / "settings.json";
  config.analyticsFile = (dir / "analytics.jsonl").string();
  platform::Host h(config);
  game::RegisterBehaviours(h.Types());
  std::vector<std::string> warnings;
  h.GetLog().SetDebugOut({});
  h.GetLog().SetWarningOut([&warnings](const std::string& w) { warnings.push_back(w); });
  std::string error;
  ASSERT_TRUE(h.Start(error)) << error;
  runner::Autoplay autoplay(h);

  const int window = 2 * (h.GetSceneManager().List().Count() - 1);
  const int baselineEnd = std::max(kBaselineLevel, window);
  int levels = 0, wins = 0, losses = 0;
  int countedLoad = -1, crashedLoad = -1;
  // A crash falls due every kLoseEvery levels; one due on a level with no obstacle (the lawn)
  // waits for the next level that has one.
  int crashDue = kLoseEvery, crashes = 0;
  double runStart = -1;
  long rssAtBaseline = -1, rssAtEnd = -1;
  const auto start = std::chrono::steady_clock::now();
  const long long maxFrames = static_cast<long long>(kLevels * kMaxSecondsPerLevel / kDt);
  for (long long f = 0; f < maxFrames && levels < kLevels; ++f) {
    autoplay.BeforeFrame();
    h.RunFrame(kDt);
    game::PlayerMove* player = game::PlayerMove::player.Get();
    if (levels + 1 >= crashDue && crashedLoad != h.SceneLoads() && player && player->IsStarted()) {
      if (runStart < 0) runStart = h.Clock().now;
      auto* obstacle = h.ActiveScene().FindFirst<game::Obstacle>();
      auto* body = player->GetObject().GetBehaviour<platform::CapsuleCollider>();
      if (obstacle && body && h.Clock().now - runStart > kCrashAfterSeconds) {
        obstacle->OnTriggerEnter(*body);
        crashedLoad = h.SceneLoads();
        ++crashes;
        crashDue = levels + 1 + kLoseEvery;
        runStart = -1;
      }
    }
    const game::GameManager* gm = game::GameManager::gm.Get();
    if (!gm || !gm->Settled() || countedLoad == h.SceneLoads()) continue;
    countedLoad = h.SceneLoads();
    ++levels;
    (gm->winPanel->ActiveSelf() ? wins : losses)++;
    const long rss = StatusKb("VmRSS");
    if (levels > baselineEnd - window && levels <= baselineEnd)
      rssAtBaseline = std::max(rssAtBaseline, rss);
    if (levels > kLevels - window) rssAtEnd = std::max(rssAtEnd, rss);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long peak = StatusKb("VmHWM");

  std::printf(
      "soak: %d levels (%d won, %d lost) in %.1f s wall, %.0f s of play; resident memory %ld kB "
      "at most over levels %d-%d, %ld kB over levels %d-%d, peak %ld kB\n",
      levels, wins, losses, seconds, h.Clock().now, rssAtBaseline, baselineEnd - window + 1,
      baselineEnd, rssAtEnd, kLevels - window + 1, kLevels, peak);
  RecordProperty("levels", levels);
  RecordProperty("rss_kb_level_10", static_cast<int>(rssAtBaseline));
  RecordProperty("rss_kb_level_200", static_cast<int>(rssAtEnd));

  ASSERT_EQ(levels, kLevels) << "the game stopped ending levels; scene " << h.ActiveScene().Name();
  EXPECT_EQ(losses, crashes) << "every crash is a loss, every other run a win";
  EXPECT_GE(crashes, kLevels / (kLoseEvery + 1)) << "the crashes came about as often as due";
  EXPECT_TRUE(h.LastError().empty()) << h.LastError();
  EXPECT_TRUE(warnings.empty()) << warnings.size() << " warnings, the first: " << warnings[0];
  ASSERT_GT(rssAtBaseline, 0) << "no VmRSS in /proc/self/status";
  EXPECT_LE(rssAtEnd, rssAtBaseline * 11 / 10)
      << "resident memory grew by more than 10% over " << kLevels - kBaselineLevel << " levels";
}

}  // namespace
