// Every shipped level and scripted run gives the trace and final state recorded in
// golden_runs.json, hashed. A change to structure alone must leave them all as they are; a change
// meant to alter what the game does regenerates the table (golden_runs.py) and says so.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/io/json_util.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string Fnv1a64(const std::string& bytes) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char b : bytes) {
    h ^= b;
    h *= 0x100000001B3ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

std::string Quoted(const std::string& s) {
  return "'" + s + "'";
}

const fs::path kTable = fs::path(RUNNER_SOURCE_DIR) / "tests/reliability/golden_runs.json";

// The table's runs, one test case each so ctest plays them side by side. Read when the cases are
// made; a table that does not parse gives no runs, which the case below reports.
std::vector<platform::Json> Runs() {
  platform::Json doc;
  std::string error;
  if (!platform::ParseJson(testsupport::ReadFile(kTable), doc, error) || !doc.contains("runs"))
    return {};
  return {doc["runs"].begin(), doc["runs"].end()};
}

TEST(GoldenRuns, TheTableHoldsRuns) {
  platform::Json doc;
  std::string error;
  ASSERT_TRUE(platform::ParseJson(testsupport::ReadFile(kTable), doc, error)) << error;
  EXPECT_FALSE(Runs().empty());
}

class GoldenRun : public ::testing::TestWithParam<platform::Json> {};

TEST_P(GoldenRun, GivesItsRecordedTraceAndState) {
  const platform::Json& run = GetParam();
  const std::string name = run["name"].get<std::string>();
  testsupport::TempDir dir("golden");
  std::string command = Quoted(RUNNER_BINARY) + " sim";
  for (const platform::Json& a : run["args"]) {
    std::string arg = a.get<std::string>();
    if (const size_t at = arg.find("{content}"); at != std::string::npos)
      arg.replace(at, 9, RUNNER_CONTENT_DIR);
    command += " " + Quoted(arg);
  }
  const fs::path trace = dir / "trace.jsonl", state = dir / "state.json";
  command += " --trace " + Quoted(trace.string()) + " --dump-state " + Quoted(state.string()) +
             " > " + Quoted((dir / "out.txt").string()) + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << dir.Read("out.txt");
  EXPECT_EQ(Fnv1a64(testsupport::ReadFile(trace)), run["trace"].get<std::string>())
      << "the trace of " << name << " changed";
  EXPECT_EQ(Fnv1a64(testsupport::ReadFile(state)), run["state"].get<std::string>())
      << "the final state of " << name << " changed";
}

// "Level4 HoldCentre" becomes Level4_HoldCentre: test names take letters, digits and '_'.
std::string CaseName(const ::testing::TestParamInfo<platform::Json>& info) {
  std::string name = info.param["name"].get<std::string>();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, GoldenRun, ::testing::ValuesIn(Runs()), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoldenRun);

}  // namespace
