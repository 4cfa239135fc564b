// Every shipped level, as content/build.json lists it after the boot scene (level files too),
// played twice by `runner sim --autoplay` with one seed gives byte-identical traces and state.
// The seed feeds the run's random source, which draws only what is for the eye: the falling
// leaves' paths and lifetimes, the wither and heal effects' turn, the broken obstacles' pieces.
// Props, items and obstacles are placed by seeds of their own in the scene, so with another run
// seed everything the game decides stays the same: the trace matches line for line but for the
// pooled objects' switches (a leaf ending sooner or later), and the final state differs only in
// the pooled objects, never in the road, props, items, character or outcome.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "platform/io/json_util.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

platform::Json ParseFile(const fs::path& file) {
  platform::Json j;
  std::string error;
  EXPECT_TRUE(platform::ParseJson(testsupport::ReadFile(file), j, error)) << file << ": " << error;
  return j;
}

// What the run's random source moves lives in the pool: leaves and effects.
bool Pooled(const std::string& path) {
  return path.rfind("Pool/", 0) == 0;
}

struct SimRun {
  std::string trace, state;
};

SimRun Sim(const testsupport::TempDir& dir, const std::string& scene, int seed, const char* tag) {
  const fs::path trace = dir / (scene + "-" + tag + ".jsonl");
  const fs::path state = dir / (scene + "-" + tag + ".json");
  const std::string out = scene + "-" + tag + ".txt";
  const std::string command = std::string(RUNNER_BINARY) + " sim --autoplay --scene " + scene +
                              " --seed " + std::to_string(seed) + " --trace " + trace.string() +
                              " --dump-state " + state.string() + " > " + (dir / out).string() +
                              " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command << "\n" << dir.Read(out);
  return {testsupport::ReadFile(trace), testsupport::ReadFile(state)};
}

TEST(Determinism, EveryShippedLevelRepeatsItselfAndAnotherSeedMovesOnlyWhatIsDrawn) {
  const platform::Json list = ParseFile(fs::path(RUNNER_CONTENT_DIR) / "build.json");
  ASSERT_GE(list["scenes"].size(), 2u);
  testsupport::TempDir dir("determinism");
  int levels = 0, seedReached = 0;
  for (size_t i = 1; i < list["scenes"].size(); ++i) {
    const std::string scene = fs::path(list["scenes"][i].get<std::string>()).stem().string();
    SCOPED_TRACE(scene);
    ++levels;
    // The three runs of a level side by side: forty levels played in turn took most of a minute.
    auto runA = std::async(std::launch::async, Sim, std::cref(dir), scene, 1, "a");
    auto runB = std::async(std::launch::async, Sim, std::cref(dir), scene, 1, "b");
    const SimRun c = Sim(dir, scene, 2, "c"), a = runA.get(), b = runB.get();
    ASSERT_FALSE(a.trace.empty());
    EXPECT_TRUE(a.trace == b.trace) << "the same seed gave another trace";
    EXPECT_TRUE(a.state == b.state) << "the same seed gave another final state";

    std::vector<std::string> kept[2];
    for (int k = 0; k < 2; ++k)
      for (const std::string& line : Lines(k == 0 ? a.trace : c.trace)) {
        platform::Json event;
        std::string error;
        ASSERT_TRUE(platform::ParseJson(line, event, error)) << line;
        if (event["event"] == "active" && Pooled(event["object"].get<std::string>())) continue;
        kept[k].push_back(line);
      }
    EXPECT_EQ(kept[0], kept[1]) << "another seed changed what the game did";

    platform::Json sa, sc;
    std::string error;
    ASSERT_TRUE(platform::ParseJson(a.state, sa, error) && platform::ParseJson(c.state, sc, error));
    const platform::Json &oa = sa["objects"], &oc = sc["objects"];
    ASSERT_EQ(oa.size(), oc.size()) << "another seed made other objects";
    bool moved = false;
    for (size_t o = 0; o < oa.size(); ++o) {
      const std::string path = oa[o]["path"].get<std::string>();
      ASSERT_EQ(path, oc[o]["path"].get<std::string>());
      if (oa[o] == oc[o]) continue;
      EXPECT_TRUE(Pooled(path)) << path << " is not drawn from the run's random source";
      moved = true;
    }
    seedReached += moved || a.trace != c.trace;
  }
  EXPECT_GT(seedReached, 0) << "the seed reaches nothing the game shows";
  std::printf("determinism: %d levels, the seed drawn from in %d\n", levels, seedReached);
}

}  // namespace
