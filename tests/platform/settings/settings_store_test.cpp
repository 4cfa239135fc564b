/*
 * Opens settings stores on real files in a temporary folder and checks three things: the values
 * they return, the bytes they leave on disk and the warnings they pass to their callback. A test
 * usually plants or damages settings.json or its .bak file first and then opens a store, since
 * loading and recovery happen while the store is being opened. Values are then changed with
 * SetInt, whose result tells whether the change reached the disk, and a second store opened on the
 * same path shows what a restart would find. Failing writes are simulated through a global hook
 * that must be cleared again.
 */
#include "platform/settings/settings_store.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/io/atomic_file.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Each store opened here holds a callback that points back to the fixture, so it must not outlive
// the test. The warnings of several stores in one test collect in the same list, in the order they
// were given.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_ / "settings.json";
    backup_ = dir_ / "settings.json.bak";
  }
  // The write fault belongs to no store, so it would carry over into the next test. Clearing it
  // here also covers a test that an ASSERT ended early, before its own reset.
  void TearDown() override { SetWriteFaultForTesting(nullptr); }

  SettingsStore Open(const fs::path& file) {
    return SettingsStore(file, [this](const std::string& w) { warnings_.push_back(w); });
  }
  SettingsStore Open() { return Open(file_); }

  // Must stay above dir_: members are initialised in the order they are declared, and dir_ asks
  // this one for its path.
  testsupport::TempDir tempDir_{"settings-test"};
  fs::path dir_ = tempDir_.Path();
  fs::path file_;
  fs::path backup_;
  std::vector<std::string> warnings_;
};

TEST_F(SettingsStoreTest, MissingFileIsAnEmptyStoreWithoutWarning) {
  SettingsStore store = Open();
  EXPECT_EQ(store.GetInt("PlayerLevel", 3), 3);
  EXPECT_FALSE(store.HasKey("PlayerLevel"));
  EXPECT_THAT(warnings_, IsEmpty());
  EXPECT_FALSE(fs::exists(file_));  // reading alone writes nothing
}

TEST_F(SettingsStoreTest, ValuesSurviveIntoANewStore) {
  {
    SettingsStore store = Open();
    EXPECT_TRUE(store.SetInt("PlayerLevel", 7));
    // The two ends of the 32-bit range are still valid settings. One step further, -2147483649 or
    // 2147483648, makes the whole file count as damaged, as kCorruptCases shows.
    EXPECT_TRUE(store.SetInt("Lowest", INT32_MIN));
    EXPECT_TRUE(store.SetInt("Highest", INT32_MAX));
    EXPECT_TRUE(store.SetInt("Zero", 0));
  }
  SettingsStore reopened = Open();
  EXPECT_EQ(reopened.GetInt("PlayerLevel", -1), 7);
  EXPECT_EQ(reopened.GetInt("Lowest", -1), INT32_MIN);
  EXPECT_EQ(reopened.GetInt("Highest", -1), INT32_MAX);
  // A stored zero is a value like the others: the key exists, and GetInt returns 0 rather than the
  // fallback -1.
  EXPECT_TRUE(reopened.HasKey("Zero"));
  EXPECT_EQ(reopened.GetInt("Zero", -1), 0);
  EXPECT_THAT(warnings_, IsEmpty());
}

TEST_F(SettingsStoreTest, KeysFromOtherToolsAreKeptAndWrittenSorted) {
  testsupport::WriteFile(file_, R"({"Zed": 5, "alpha": 1, "_x": 0, "Alpha": -9})");
  {
    SettingsStore store = Open();
    ASSERT_TRUE(store.SetInt("PlayerLevel", 2));
  }
  SettingsStore reopened = Open();
  EXPECT_EQ(reopened.GetInt("Zed", 0), 5);
  EXPECT_EQ(reopened.GetInt("Alpha", 0), -9);
  EXPECT_EQ(reopened.GetInt("PlayerLevel", 0), 2);

  const std::string text = testsupport::ReadFile(file_);
  // Byte order is not alphabetical order: capitals come before the underscore and the underscore
  // before small letters, which gives Alpha, PlayerLevel, Zed, _x, alpha.
  EXPECT_LT(text.find("\"Alpha\""), text.find("\"PlayerLevel\""));
  EXPECT_LT(text.find("\"PlayerLevel\""), text.find("\"Zed\""));
  // Has to stop the test here, because back() on an empty string is undefined.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  // The layout files of earlier versions have: keys in byte order, two spaces, a final newline.
  EXPECT_EQ(text,
            "{\n  \"Alpha\": -9,\n  \"PlayerLevel\": 2,\n  \"Zed\": 5,\n  \"_x\": 0,\n"
            "  \"alpha\": 1\n}\n");
}

TEST_F(SettingsStoreTest, BackupHoldsThePreviousGeneration) {
  SettingsStore store = Open();
  ASSERT_TRUE(store.SetInt("PlayerLevel", 1));
  ASSERT_TRUE(store.SetInt("PlayerLevel", 2));
  // The file is at its second save and the backup at its first. The backup is opened as a store of
  // its own, so the final check on warnings_ also proves that it parses.
  EXPECT_EQ(Open(backup_).GetInt("PlayerLevel", -1), 1);
  EXPECT_EQ(Open(file_).GetInt("PlayerLevel", -1), 2);

  // One more save moves both on by one: the file gains Coins, and the backup now has level 2 but
  // no Coins yet.
  ASSERT_TRUE(store.SetInt("Coins", 50));
  SettingsStore backup = Open(backup_);
  EXPECT_EQ(backup.GetInt("PlayerLevel", -1), 2);
  EXPECT_FALSE(backup.HasKey("Coins"));
  EXPECT_THAT(warnings_, IsEmpty());
}

// A missing file on its own is a normal first start and stays quiet. With a backup beside it,
// something was lost, so the values come from the backup and one warning names both paths.
TEST_F(SettingsStoreTest, DeletedFileIsRestoredFromBackup) {
  testsupport::WriteFile(backup_, R"({"PlayerLevel": 4})");
  SettingsStore store = Open();
  EXPECT_EQ(store.GetInt("PlayerLevel", -1), 4);
  ASSERT_THAT(warnings_, SizeIs(1));
  EXPECT_THAT(warnings_[0], HasSubstr(file_.string()));
  EXPECT_THAT(warnings_[0], HasSubstr(backup_.string()));
}

struct CorruptCase {
  const char* name;
  std::string bytes;
  const char* reason;  // what the warning must say is wrong
};

// One bad value condemns the whole file. The reason depends on how the parser types the number:
// 18446744073709551615 still fits an unsigned 64-bit integer and fails the 32-bit range check,
// while one more becomes a float and fails as "not an integer". 2.0 and 1e3 are whole numbers but
// are floats to the parser too, and 1e999 fails in parsing itself.
const CorruptCase kCorruptCases[] = {
    {"Garbage", "level=7 coins=3\n", "parse error"},
    {"TruncatedObject", R"({"PlayerLevel": 7)", "parse error"},
    {"Array", "[1, 2, 3]", "array"},
    {"StringValue", R"({"PlayerLevel": "7"})", "not an integer"},
    {"FloatValue", R"({"PlayerLevel": 1.5})", "1.5"},
    {"BeyondInt32", R"({"PlayerLevel": 3000000000})", "32-bit"},
    {"BelowInt32", R"({"PlayerLevel": -2147483649})", "32-bit"},
    {"Empty", "", "empty"},
    {"NumberBeyondDouble", R"({"PlayerLevel": 1e999})", "number overflow"},
    // Every kind of JSON number the parser makes, just past what a setting holds.
    {"NegativeBeyondDouble", R"({"PlayerLevel": -1e400})", "number overflow"},
    {"UnsignedJustBeyondInt32", R"({"PlayerLevel": 2147483648})", "32-bit"},
    {"UnsignedBeyondInt64", R"({"PlayerLevel": 18446744073709551615})", "32-bit"},
    {"NegativeAtInt64Limit", R"({"PlayerLevel": -9223372036854775808})", "32-bit"},
    {"BeyondUint64IsAFloat", R"({"PlayerLevel": 18446744073709551616})", "not an integer"},
    {"WholeFloat", R"({"PlayerLevel": 2.0})", "not an integer"},
    {"Exponent", R"({"PlayerLevel": 1e3})", "not an integer"},
    {"NegativeFloat", R"({"PlayerLevel": -0.5})", "-0.5"},
};

// GoogleTest finds this through the argument's namespace and shows the case name in failures
// instead of a dump of the object.
void PrintTo(const CorruptCase& c, std::ostream* os) {
  *os << c.name;
}

class CorruptFileTest : public SettingsStoreTest,
                        public ::testing::WithParamInterface<std::tuple<CorruptCase, bool>> {};

TEST_P(CorruptFileTest, IsReportedMovedAsideAndRecoveredFrom) {
  const auto& [bad, hasBackup] = GetParam();
  const fs::path aside = dir_ / "settings.json.corrupt";
  testsupport::WriteFile(file_, bad.bytes);
  // A leftover from earlier damage must not block the move: the newer damaged file replaces it.
  testsupport::WriteFile(aside, "an older damaged file");
  if (hasBackup) testsupport::WriteFile(backup_, R"({"PlayerLevel": 4, "Coins": 12})");

  {
    SettingsStore store = Open();
    ASSERT_THAT(warnings_, SizeIs(1));
    EXPECT_THAT(warnings_[0], HasSubstr(file_.string()));
    EXPECT_THAT(warnings_[0], HasSubstr(bad.reason));
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_EQ(testsupport::ReadFile(aside), bad.bytes);
    if (hasBackup) {
      EXPECT_THAT(warnings_[0], HasSubstr(backup_.string()));
      EXPECT_EQ(store.GetInt("PlayerLevel", -1), 4);
      EXPECT_EQ(store.GetInt("Coins", -1), 12);
    } else {
      EXPECT_FALSE(store.HasKey("PlayerLevel"));
    }

    // Writes the recovered settings along with the new level, as the old file is gone from its
    // place by now.
    ASSERT_TRUE(store.SetInt("PlayerLevel", 5));
  }
  // Once saved again the file is sound: the next start is quiet and keeps what was recovered.
  warnings_.clear();
  SettingsStore reopened = Open();
  EXPECT_THAT(warnings_, IsEmpty());
  EXPECT_EQ(reopened.GetInt("PlayerLevel", -1), 5);
  // Coins came only from the backup and was never set by the test, so finding it here proves that
  // the save wrote all of the recovered values, not just the changed key.
  EXPECT_EQ(reopened.HasKey("Coins"), hasBackup);
  EXPECT_EQ(testsupport::ReadFile(aside), bad.bytes);
}

// Combine pairs the 17 cases with false and true, which makes 34 tests. The suffix keeps the two
// names of a case apart, as in Garbage_NoBackup and Garbage_WithBackup.
INSTANTIATE_TEST_SUITE_P(Cases, CorruptFileTest,
                         ::testing::Combine(::testing::ValuesIn(kCorruptCases), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_WithBackup" : "_NoBackup");
                         });

TEST_F(SettingsStoreTest, FolderInPlaceOfTheFileIsLeftAloneAndItsBackupOnlyRead) {
  fs::create_directories(file_ / "not-a-file");
  const std::string backup = R"({"PlayerLevel": 4})";
  testsupport::WriteFile(backup_, backup);
  SettingsStore store = Open();
  ASSERT_THAT(warnings_, SizeIs(1));
  EXPECT_THAT(warnings_[0], HasSubstr(file_.string()));
  EXPECT_THAT(warnings_[0], HasSubstr("a folder, not a regular file"));
  EXPECT_EQ(store.GetInt("PlayerLevel", -1), 4);

  // The new level is kept in memory for this run, but SetInt returns false because nothing can be
  // written where the folder stands. The backup must keep its exact bytes too, since it is the
  // only good copy left.
  EXPECT_FALSE(store.SetInt("PlayerLevel", 5));
  EXPECT_EQ(store.GetInt("PlayerLevel", -1), 5);
  EXPECT_THAT(warnings_, SizeIs(1)) << "the player was told once, at the start";
  EXPECT_TRUE(fs::is_directory(file_ / "not-a-file"));
  EXPECT_FALSE(fs::exists(dir_ / "settings.json.corrupt"));
  EXPECT_EQ(testsupport::ReadFile(backup_), backup);
}

TEST_F(SettingsStoreTest, DamagedBackupIsReportedAndNeverUsed) {
  const std::string badBackup = R"({"PlayerLevel": 4.5})";
  const char* mainFiles[] = {nullptr, "{oops"};  // missing, then damaged itself
  for (const char* mainFile : mainFiles) {
    SCOPED_TRACE(mainFile ? "damaged file" : "missing file");
    warnings_.clear();
    std::error_code ec;
    fs::remove(file_, ec);
    if (mainFile) testsupport::WriteFile(file_, mainFile);
    // Planted again on each pass, because opening the store in the pass before put the damaged
    // backup aside under .bak.corrupt.
    testsupport::WriteFile(backup_, badBackup);

    SettingsStore store = Open();
    EXPECT_FALSE(store.HasKey("PlayerLevel"));
    // When both files are damaged there is still just one warning, and it has to name the backup
    // and what is wrong with it.
    ASSERT_THAT(warnings_, SizeIs(1));
    EXPECT_THAT(warnings_[0], HasSubstr(backup_.string()));
    EXPECT_THAT(warnings_[0], HasSubstr("4.5"));
    EXPECT_EQ(testsupport::ReadFile(dir_ / "settings.json.bak.corrupt"), badBackup);
  }
}

TEST_F(SettingsStoreTest, DamagedFileThatCannotBeMovedAsideIsNeverOverwritten) {
  // A folder in the way makes the move aside fail.
  fs::create_directories(dir_ / "settings.json.corrupt" / "in-the-way");
  testsupport::WriteFile(file_, "garbage");
  SettingsStore store = Open();
  ASSERT_THAT(warnings_, SizeIs(1));
  EXPECT_THAT(warnings_[0], HasSubstr("left in place"));

  // The damaged bytes exist nowhere else, so saving is refused rather than replacing them. The
  // refusal brings a second warning, unlike the folder case, where the one at the start is enough.
  EXPECT_FALSE(store.SetInt("PlayerLevel", 9));
  EXPECT_THAT(warnings_, SizeIs(2));
  EXPECT_THAT(warnings_[1], HasSubstr(file_.string()));
  EXPECT_EQ(store.GetInt("PlayerLevel", -1), 9);
  EXPECT_EQ(testsupport::ReadFile(file_), "garbage");
}

TEST_F(SettingsStoreTest, FailedWriteWarnsKeepsOldFileAndNewValue) {
  SettingsStore store = Open();
  ASSERT_TRUE(store.SetInt("PlayerLevel", 1));
  const std::string before = testsupport::ReadFile(file_);

  // Makes the step named "rename" fail. From the next SetInt on, memory holds 2 while the file
  // still holds 1, so a shortcut that skipped values equal to those in memory would never bring
  // them together again.
  SetWriteFaultForTesting([](std::string_view step) { return step == "rename"; });
  EXPECT_FALSE(store.SetInt("PlayerLevel", 2));
  ASSERT_THAT(warnings_, SizeIs(1));
  EXPECT_THAT(warnings_[0], HasSubstr(file_.string()));
  // The simulated failure is reported as a full disk. The expected text comes from the same error
  // category, so it does not depend on how the C library words it.
  EXPECT_THAT(warnings_[0], HasSubstr(std::generic_category().message(ENOSPC)));
  EXPECT_EQ(testsupport::ReadFile(file_), before);
  EXPECT_EQ(store.GetInt("PlayerLevel", -1), 2);

  // Setting the same value once the disk recovers must still save it.
  SetWriteFaultForTesting(nullptr);
  EXPECT_TRUE(store.SetInt("PlayerLevel", 2));
  EXPECT_EQ(Open().GetInt("PlayerLevel", -1), 2);
  EXPECT_THAT(warnings_, SizeIs(1));
}

// Sets or clears an environment variable for one scope and puts it back after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied at once, because the pointer getenv returns may become invalid when the variable is
    // changed below.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the callers pass string
  // literals.
  const char* name_;
  // Empty means the variable was not set, which differs from being set to an empty string: the
  // first is unset again at the end, the second is put back.
  std::optional<std::string> old_;
};

TEST(SettingsDefaultPathTest, FollowsXdgConfigHomeOnlyWhenAbsolute) {
  struct Case {
    const char* xdg;
    fs::path expected;
  };
  const Case cases[] = {
      {"/xdg/config", "/xdg/config/runner/settings.json"},
      {nullptr, "/home/player/.config/runner/settings.json"},
      {"", "/home/player/.config/runner/settings.json"},
      {"relative/config", "/home/player/.config/runner/settings.json"},
  };
  // Pins the home folder so that the expected fallback paths do not depend on the machine running
  // the test.
  ScopedEnv home("HOME", "/home/player");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    // Built inside the loop, so each case puts the variable back before the next one starts. A
    // null value unsets it, and the unset, empty and relative cases must all end in the home
    // folder's .config.
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(SettingsStore::DefaultPath(), c.expected);
  }
}

}  // namespace
}  // namespace platform
