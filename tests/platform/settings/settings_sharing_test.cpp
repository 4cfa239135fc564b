// Two running games on one settings file: saves wait for each other and merge key by key, and
// whatever happened to the file since the last look is handled before it is written.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "platform/io/atomic_file.h"
#include "platform/io/json_util.h"
#include "platform/settings/settings_store.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class SettingsSharingTest : public ::testing::Test {
 protected:
  void TearDown() override { SetWriteFaultForTesting(nullptr); }
  SettingsStore Open() {
    return SettingsStore(file_, [this](const std::string& w) { warnings_.push_back(w); });
  }
  // The file as another program sees it.
  Json OnDisk() const {
    Json doc;
    std::string error;
    EXPECT_TRUE(ParseJson(testsupport::ReadFile(file_), doc, error)) << error;
    return doc;
  }

  testsupport::TempDir dir_{"settings-sharing"};
  fs::path file_ = dir_ / "settings.json";
  std::vector<std::string> warnings_;
};

// Each game counts its own key up as fast as it can save; neither may undo the other's saves.
TEST_F(SettingsSharingTest, TwoGamesSavingTheirOwnKeysLoseNoUpdate) {
  constexpr int kSaves = 200;
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  auto game = [&](const char* key) {
    return [&, key] {
      ::close(start[1]);
      std::vector<std::string> warnings;
      SettingsStore store(file_, [&](const std::string& w) { warnings.push_back(w); });
      char go;
      (void)::read(start[0], &go, 1);  // both begin together once the parent closes its end
      int failed = 0;
      for (int i = 1; i <= kSaves; ++i)
        failed += !store.SetInt(key, i);
      return Json{{"failed", failed}, {"warnings", warnings}};
    };
  };
  testsupport::ChildProcess a(game("A"));
  testsupport::ChildProcess b(game("B"));
  ::close(start[1]);
  ::close(start[0]);

  for (testsupport::ChildProcess* child : {&a, &b}) {
    Json report;
    ASSERT_TRUE(child->Finish(std::chrono::minutes(3), report)) << child->Failure();
    EXPECT_EQ(report["failed"], 0);
    EXPECT_THAT(report["warnings"], IsEmpty());
  }
  SettingsStore store = Open();
  EXPECT_THAT(warnings_, IsEmpty());
  EXPECT_EQ(store.GetInt("A", -1), kSaves);
  EXPECT_EQ(store.GetInt("B", -1), kSaves);
  SettingsStore backup(fs::path(file_) += ".bak",
                       [&](const std::string& w) { warnings_.push_back(w); });
  EXPECT_THAT(warnings_, IsEmpty()) << "the backup is a sound generation too";
  // The last save set one key to its final value over the other key's final value.
  EXPECT_EQ(backup.GetInt("A", -1) + backup.GetInt("B", -1), 2 * kSaves - 1);
}

// Another game is in the middle of a save: this one waits for it, then keeps what it wrote.
TEST_F(SettingsSharingTest, ASaveWaitsForAnotherGamesSaveAndKeepsIt) {
  SettingsStore store = Open();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  constexpr auto kHeld = std::chrono::milliseconds(300);
  testsupport::ChildProcess other([&] {
    ::close(ready[0]);
    const int fd = ::open((fs::path(file_) += ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
    (void)::write(ready[1], "x", 1);
    std::this_thread::sleep_for(kHeld);
    const bool wrote = WriteFileAtomically(file_, "{\n  \"B\": 7\n}\n").ok;
    return Json{{"locked", locked}, {"wrote", wrote}};
  });
  ::close(ready[1]);
  char x;
  ASSERT_EQ(::read(ready[0], &x, 1), 1);
  ::close(ready[0]);

  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(store.SetInt("A", 1));
  EXPECT_GE(std::chrono::steady_clock::now() - before, kHeld / 2) << "it did not wait";
  Json report;
  ASSERT_TRUE(other.Finish(std::chrono::seconds(30), report)) << other.Failure();
  EXPECT_EQ(report, (Json{{"locked", true}, {"wrote", true}}));
  EXPECT_EQ(OnDisk(), (Json{{"A", 1}, {"B", 7}}));
  EXPECT_EQ(store.GetInt("B", -1), 7) << "memory took the other game's key";
  EXPECT_THAT(warnings_, IsEmpty());
}

TEST_F(SettingsSharingTest, TheKeySetWinsAndTheOtherKeysTakeTheFilesValues) {
  SettingsStore first = Open();
  ASSERT_TRUE(first.SetInt("A", 1));
  ASSERT_TRUE(first.SetInt("Shared", 1));
  SettingsStore second = Open();
  ASSERT_TRUE(second.SetInt("B", 2));
  ASSERT_TRUE(second.SetInt("Shared", 2));

  ASSERT_TRUE(first.SetInt("A", 3));  // its "Shared" is stale and must not go back to disk
  EXPECT_EQ(OnDisk(), (Json{{"A", 3}, {"B", 2}, {"Shared", 2}}));
  EXPECT_EQ(first.GetInt("B", -1), 2);
  EXPECT_EQ(first.GetInt("Shared", -1), 2);

  ASSERT_TRUE(first.SetInt("Shared", 5));
  EXPECT_EQ(second.GetInt("Shared", -1), 2) << "memory is refreshed by a save, not by a read";
  // The same as in its memory but not as on disk: this game is now the last writer of the key.
  ASSERT_TRUE(second.SetInt("Shared", 2));
  EXPECT_EQ(OnDisk(), (Json{{"A", 3}, {"B", 2}, {"Shared", 2}}));
  EXPECT_EQ(second.GetInt("A", -1), 3);
  ASSERT_TRUE(second.SetInt("A", 9));

  // A change that could not be saved stays this game's change and goes with the next save.
  SetWriteFaultForTesting([](std::string_view step) { return step == "rename"; });
  EXPECT_FALSE(first.SetInt("C", 1));
  SetWriteFaultForTesting(nullptr);
  ASSERT_TRUE(second.SetInt("B", 4));
  ASSERT_TRUE(first.SetInt("D", 1));
  EXPECT_EQ(OnDisk(), (Json{{"A", 9}, {"B", 4}, {"C", 1}, {"D", 1}, {"Shared", 2}}));
  ASSERT_THAT(warnings_, SizeIs(1));
  EXPECT_THAT(warnings_[0], HasSubstr(file_.string()));
}

// What another program may have done to the file while the game ran, and what a save then does.
struct Meanwhile {
  const char* name;
  void (*change)(const fs::path& file);
  bool saved;        // the save still reaches the disk
  const char* says;  // the one warning
};

void PrintTo(const Meanwhile& c, std::ostream* os) {
  *os << c.name;
}

const Meanwhile kMeanwhile[] = {
    {"Garbage", [](const fs::path& f) { testsupport::WriteFile(f, "{\"A\": "); }, true,
     "damaged when a change was saved"},
    {"TooDeep", [](const fs::path& f) { testsupport::WriteFile(f, std::string(50000, '[')); }, true,
     "nested deeper"},
    {"Removed", [](const fs::path& f) { fs::remove(f); }, true, nullptr},
    {"Folder",
     [](const fs::path& f) {
       fs::remove(f);
       fs::create_directories(f / "inside");
     },
     false, "a folder, not a regular file"},
    {"Fifo",
     [](const fs::path& f) {
       fs::remove(f);
       ::mkfifo(f.c_str(), 0600);
     },
     false, "a FIFO, not a regular file"},
};

class SettingsChangedMeanwhileTest : public SettingsSharingTest,
                                     public ::testing::WithParamInterface<Meanwhile> {};

TEST_P(SettingsChangedMeanwhileTest, IsHandledAsAtTheStartBeforeTheSave) {
  const Meanwhile& c = GetParam();
  SettingsStore store = Open();
  ASSERT_TRUE(store.SetInt("A", 1));
  ASSERT_TRUE(store.SetInt("B", 2));
  c.change(file_);
  const std::string damaged = c.saved && c.says ? testsupport::ReadFile(file_) : "";

  EXPECT_EQ(store.SetInt("A", 3), c.saved);
  EXPECT_EQ(store.SetInt("C", 4), c.saved);
  EXPECT_EQ(store.GetInt("A", -1), 3);
  EXPECT_EQ(store.GetInt("B", -1), 2);
  if (c.says) {
    ASSERT_THAT(warnings_, SizeIs(1)) << "said once";
    EXPECT_THAT(warnings_[0], HasSubstr(file_.string()));
    EXPECT_THAT(warnings_[0], HasSubstr(c.says));
  } else {
    EXPECT_THAT(warnings_, IsEmpty());
  }
  const fs::path aside = fs::path(file_) += ".corrupt";
  if (c.saved) {
    EXPECT_EQ(OnDisk(), (Json{{"A", 3}, {"B", 2}, {"C", 4}})) << "this game's settings replace it";
    if (!damaged.empty()) {
      EXPECT_EQ(testsupport::ReadFile(aside), damaged);
    }
  } else {
    struct stat info {};
    ASSERT_EQ(::lstat(file_.c_str(), &info), 0);
    EXPECT_FALSE(S_ISREG(info.st_mode)) << "left as it was";
    EXPECT_FALSE(fs::exists(aside));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsChangedMeanwhileTest, ::testing::ValuesIn(kMeanwhile),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
