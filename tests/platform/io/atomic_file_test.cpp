/*
 * Checks that a file write either replaces the target whole or leaves it as it was, with no
 * temporary file beside it, and that a read tells a missing file from an unreadable one. The
 * fixture supplies a temporary folder and lists what is left in it. Failures come from a real
 * folder in the way or from a hook that the writer asks by step name.
 */
#include "platform/io/atomic_file.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class AtomicFileTest : public ::testing::Test {
 protected:
  // The hook is set through a free function and outlives the test body, while its lambda refers to
  // the body's locals. Clearing it here also covers a test that returns early.
  void TearDown() override { SetWriteFaultForTesting(nullptr); }

  static std::string Contents(const fs::path& file) {
    ReadResult read = ReadWholeFile(file);
    // ASSERT needs a function returning void, so a failed read is reported here and the caller's
    // comparison still runs.
    EXPECT_TRUE(read.ok) << read.error;
    return read.bytes;
  }
  // Leftover temporary files are what a broken cleanup leaves behind.
  std::vector<std::string> Entries(const fs::path& folder) const {
    std::vector<std::string> names;
    // The iterator's order is unspecified. ElementsAre suits the callers because they expect one
    // name at most.
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // Must stay declared above dir_, which is initialised from it.
  testsupport::TempDir tempDir_{"io-test"};
  fs::path dir_ = tempDir_.Path();
};

TEST_F(AtomicFileTest, ReplacesContentAndLeavesNoTemporaryFile) {
  const fs::path file = dir_ / "settings.json";
  // Writing over this in place without truncating would leave its tail after "new".
  testsupport::WriteFile(file, "old content that is longer than the new");
  WriteResult result = WriteFileAtomically(file, "new");
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(Contents(file), "new");
  EXPECT_THAT(Entries(dir_), ::testing::ElementsAre("settings.json"));
}

TEST_F(AtomicFileTest, LargeAndBinaryContentRoundTrips) {
  std::string bytes(3 * 1024 * 1024 + 17, '\0');
  // The pattern repeats every 251 bytes (0, 131, 11, ...), so a block of 4096 lost or moved shifts
  // it by 80 and shows. It includes zero bytes and values above 127.
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 131 % 251);
  const fs::path file = dir_ / "blob";
  ASSERT_TRUE(WriteFileAtomically(file, bytes).ok);
  EXPECT_EQ(Contents(file), bytes);
}

TEST_F(AtomicFileTest, CreatesMissingFolders) {
  const fs::path file = dir_ / "a" / "b" / "settings.json";
  WriteResult result = WriteFileAtomically(file, "{}\n");
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(Contents(file), "{}\n");
}

TEST_F(AtomicFileTest, RenameOntoFolderFailsAndCleansUp) {
  const fs::path target = dir_ / "taken";
  // A file cannot be renamed onto a folder, so this fails at the last step without the hook.
  fs::create_directories(target / "inside");
  WriteResult result = WriteFileAtomically(target, "bytes");
  EXPECT_FALSE(result.ok);
  EXPECT_THAT(result.error, HasSubstr(target.string()));
  EXPECT_THAT(result.error, HasSubstr("renaming"));
  EXPECT_THAT(Entries(dir_), ::testing::ElementsAre("taken"));
}

struct FaultCase {
  const char* step;
  const char* described;  // how the error names the step
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.step;
}

class AtomicFileFaultTest : public AtomicFileTest,
                            public ::testing::WithParamInterface<std::tuple<FaultCase, bool>> {};

TEST_P(AtomicFileFaultTest, FailedStepLeavesOldFileAndNoTemporary) {
  // Named copies, not a structured binding: clang before 16 cannot capture one in a lambda.
  const FaultCase fault = std::get<0>(GetParam());
  const bool fileExisted = std::get<1>(GetParam());
  const fs::path file = dir_ / "settings.json";
  if (fileExisted) testsupport::WriteFile(file, "old");

  std::vector<std::string> asked;
  // Returning true makes the asked step fail. For "fsync" the record must end with "fsync", with
  // no "rename" after it.
  SetWriteFaultForTesting([&](std::string_view step) {
    asked.emplace_back(step);
    return step == fault.step;
  });
  WriteResult result = WriteFileAtomically(file, "new");

  EXPECT_FALSE(result.ok);
  EXPECT_EQ(asked.back(), fault.step);  // the write stopped at the failing step
  EXPECT_THAT(result.error, HasSubstr(file.string()));
  EXPECT_THAT(result.error, HasSubstr(fault.described));
  EXPECT_THAT(result.error, HasSubstr(std::generic_category().message(ENOSPC)));
  if (fileExisted) {
    EXPECT_EQ(Contents(file), "old");
    EXPECT_THAT(Entries(dir_), ::testing::ElementsAre("settings.json"));
  } else {
    // Not even an empty target may appear when there was no file before.
    EXPECT_THAT(Entries(dir_), ::testing::IsEmpty());
  }

  // The seam is the only cause: without it the same write goes through.
  SetWriteFaultForTesting(nullptr);
  ASSERT_TRUE(WriteFileAtomically(file, "new").ok);
  EXPECT_EQ(Contents(file), "new");
}

// Four steps, each with and without an old file, give eight tests.
INSTANTIATE_TEST_SUITE_P(EachStep, AtomicFileFaultTest,
                         ::testing::Combine(::testing::Values(FaultCase{"open", "opening"},
                                                              FaultCase{"write", "writing"},
                                                              FaultCase{"fsync", "syncing"},
                                                              FaultCase{"rename", "renaming"}),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           // Gives names such as "fsync_OverExisting". gtest accepts only letters,
                           // digits and underscores, so a step's text must keep to those.
                           return std::string(std::get<0>(info.param).step) +
                                  (std::get<1>(info.param) ? "_OverExisting" : "_NewFile");
                         });

TEST_F(AtomicFileTest, ReadDistinguishesMissingFromUnreadable) {
  ReadResult missing = ReadWholeFile(dir_ / "nothing-here");
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.missing);

  // A folder exists but has no bytes to read, and unlike permission bits this fails for root too.
  ReadResult folder = ReadWholeFile(dir_);
  EXPECT_FALSE(folder.ok);
  EXPECT_FALSE(folder.missing);
  EXPECT_THAT(folder.error, HasSubstr(dir_.string()));

  // An empty file is a success, so callers must check ok rather than look for empty bytes.
  testsupport::WriteFile(dir_ / "empty", "");
  ReadResult empty = ReadWholeFile(dir_ / "empty");
  EXPECT_TRUE(empty.ok);
  EXPECT_FALSE(empty.missing);
  EXPECT_EQ(empty.bytes, "");
}

}  // namespace
}  // namespace platform
