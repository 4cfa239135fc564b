/*
 * Checks that reports reach a file as JSON lines and the trace as events, and that a file which
 * fails to open or to take writes costs one warning and nothing more. Warnings come back through
 * the callback given at construction, so the tests count them there.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/analytics/analytics.h"
#include "platform/io/json_util.h"
#include "platform/log/log.h"
#include "support/temp_dir.h"

namespace {

TEST(Analytics, WritesOneJsonLineAReportAndTracesIt) {
  testsupport::TempDir dir("analytics-test");
  auto file = dir / "analytics.jsonl";
  platform::Trace trace;
  std::vector<std::string> traced;
  trace.SetSink([&](const std::string& l) { traced.push_back(l); });
  {
    platform::Analytics a(&trace, [](const std::string& w) { FAIL() << w; });
    ASSERT_TRUE(a.Open(file.string()));
    a.LevelStarted("level");
    a.LevelFinished(true, 65.0f, "3", {{"k", "v"}});
  }
  // Reading waits until the block above has destroyed the Analytics, so that the writer is
  // finished with the file.
  std::ifstream in(file);
  std::vector<platform::Json> lines;
  for (std::string l; std::getline(in, l);)
    lines.push_back(platform::Json::parse(l));
  ASSERT_EQ(lines.size(), 2u);
  // Comparing the dumped text also pins the key order and the score's form, 65.0 rather than 65.
  EXPECT_EQ(lines[0].dump(), R"({"report":"level_started","level":"level"})");
  EXPECT_EQ(
      lines[1].dump(),
      R"({"report":"level_finished","won":true,"score":65.0,"level":"3","properties":{"k":"v"}})");
  ASSERT_EQ(traced.size(), 2u);
  EXPECT_NE(traced[1].find(R"("event":"analytics","report":"level_finished")"), std::string::npos)
      << traced[1];
}

TEST(Analytics, AFailedWriteWarnsOnceAndTheGameGoesOn) {
  // On Linux this device opens normally but refuses writes as if the disk were full.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  std::vector<std::string> warnings;
  platform::Analytics a(nullptr, [&](const std::string& w) { warnings.push_back(w); });
  ASSERT_TRUE(a.Open("/dev/full"));
  a.LevelStarted("level");
  a.LevelStarted("level");
  a.LevelFinished(false, 0, "1", {});
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("/dev/full"), std::string::npos);
  // Reports are counted even when the write fails: three calls, one warning.
  EXPECT_EQ(a.Reports(), 3);
  // A file that cannot be opened is reported, not fatal.
  warnings.clear();
  EXPECT_FALSE(a.Open("/nonexistent-dir/x.jsonl"));
  ASSERT_EQ(warnings.size(), 1u);
  // Reporting with no open file must simply return.
  a.LevelStarted("level");
  // Nor does a FIFO that nothing reads hold the start.
  if (!testsupport::kNativeFiles) return;
  testsupport::TempDir dir("analytics-fifo");
  const auto fifo = dir / "reports";
  // Opening a FIFO for writing normally blocks until a reader comes, which would hang the test
  // here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  warnings.clear();
  EXPECT_FALSE(a.Open(fifo.string()));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("reports: cannot be opened: it is a FIFO that nothing reads"),
            std::string::npos)
      << warnings[0];
}

}  // namespace
