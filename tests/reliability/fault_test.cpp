// The player's progress against a hostile machine: the settings file damaged between runs, the
// disk full while the game saves the counter, writes the analytics log or the editor saves a
// level, and the process killed in the middle of saves. After each the game starts, the counter
// is the last one written (or, for a damaged file, the damage is reported and the counter comes
// from the backup or starts again), and no file is left half-written.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game/editor/level_file.h"
#include "game/editor/level_scene.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_counter.h"
#include "game/register.h"
#include "platform/frame/host.h"
#include "platform/io/atomic_file.h"
#include "platform/io/json_util.h"
#include "platform/settings/settings_store.h"
#include "support/temp_dir.h"

#ifdef __EMSCRIPTEN__
// The wasm C library declares mount but has none; under node SmallDisk uses the injected faults.
extern "C" int mount(const char*, const char*, const char*, unsigned long, const void*) {
  errno = EPERM;
  return -1;
}
extern "C" int umount2(const char*, int) {
  errno = EINVAL;
  return -1;
}
#endif

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// The shipped game on a settings file (and an analytics log) of the test's choosing, in the
// level its stored counter chooses.
struct Game {
  Game(const fs::path& settings, const std::string& analytics = "") {
    platform::HostConfig config;
    config.contentDir = RUNNER_CONTENT_DIR;
    config.documentKinds = {game::LevelDocumentKind()};
    config.settingsFile = settings;
    config.analyticsFile = analytics;
    host = std::make_unique<platform::Host>(config);
    game::RegisterBehaviours(host->Types());
    host->GetLog().SetDebugOut([this](const std::string& l) { log.push_back(l); });
    host->GetLog().SetWarningOut([this](const std::string& w) { warnings.push_back(w); });
    std::string error;
    started = host->Start(error);
    EXPECT_TRUE(started) << error;
    if (started) Frames(3);  // the boot scene reads the counter and loads its level
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i)
      host->RunFrame(1.0 / 60);
  }
  int32_t Counter() const { return host->Settings().GetInt(game::kPlayerLevelKey, 1); }
  bool InALevel() const { return game::GameManager::gm.Get() != nullptr; }
  // What the win panel's Continue does: the counter goes up, is saved, the next level loads.
  void Continue() {
    game::GameManager* gm = game::GameManager::gm.Get();
    ASSERT_NE(gm, nullptr);
    gm->ContinueButton();
    Frames(2);
  }

  std::unique_ptr<platform::Host> host;
  std::vector<std::string> log, warnings;
  bool started = false;
};

// The counter as the settings file on disk holds it; -1 when the file is not a sound one.
int32_t StoredCounter(const fs::path& file) {
  const platform::ReadResult read = platform::ReadWholeFile(file);
  platform::Json doc;
  std::string error;
  if (!read.ok || !platform::ParseJson(read.bytes, doc, error) || !doc.is_object() ||
      !doc.contains(game::kPlayerLevelKey))
    return -1;
  return doc[game::kPlayerLevelKey].get<int32_t>();
}

// A settings file (or backup) that reads as one: missing counts as whole, a torn one does not.
bool Whole(const fs::path& file) {
  const platform::ReadResult read = platform::ReadWholeFile(file);
  platform::Json doc;
  std::string error;
  return read.missing ||
         (read.ok && platform::ParseJson(read.bytes, doc, error) && doc.is_object());
}

// Files the atomic writes leave only when they are interrupted.
std::vector<std::string> Temporaries(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".tmp-") != std::string::npos)
      found.push_back(e.path().filename().string());
  return found;
}

// A player who has won twice: the file holds 3, the backup the generation before, 2.
void PlayTwoLevels(const fs::path& settings) {
  Game g(settings);
  g.Continue();
  g.Continue();
  ASSERT_EQ(StoredCounter(settings), 3);
  ASSERT_THAT(g.warnings, IsEmpty());
}

// Damage done to the settings between two runs, and what the next run must make of it.
struct BetweenRuns {
  const char* name;
  void (*damage)(const fs::path& file);
  bool reported;    // a warning names the file
  int32_t counter;  // what the next run reads
  bool savesAgain;  // the next win's counter reaches the disk
};

void PrintTo(const BetweenRuns& c, std::ostream* os) {
  *os << c.name;
}

const BetweenRuns kBetweenRuns[] = {
    // The backup holds the generation before the last save.
    {"FileRemoved", [](const fs::path& f) { fs::remove(f); }, true, 2, true},
    {"FileAndBackupRemoved",
     [](const fs::path& f) {
       fs::remove(f);
       fs::remove(fs::path(f) += ".bak");
     },
     false, 1, true},
    // Saving replaces the file by a rename in its folder, which a read-only file does not stop.
    {"FileReadOnly", [](const fs::path& f) { fs::permissions(f, fs::perms::owner_read); }, false, 3,
     true},
    {"FileTruncated",
     [](const fs::path& f) {
       const std::string bytes = testsupport::ReadFile(f);
       testsupport::WriteFile(f, bytes.substr(0, bytes.size() / 2));
     },
     true, 2, true},
    {"FileEmptied", [](const fs::path& f) { testsupport::WriteFile(f, ""); }, true, 2, true},
    {"FileGarbage",
     [](const fs::path& f) {
       std::mt19937 random(7);
       std::string bytes(200, '\0');
       for (char& c : bytes)
         c = static_cast<char>(random());
       testsupport::WriteFile(f, bytes);
     },
     true, 2, true},
    {"FileAndBackupGarbage",
     [](const fs::path& f) {
       testsupport::WriteFile(f, "\x01\x02 not settings");
       testsupport::WriteFile(fs::path(f) += ".bak", "{\"PlayerLevel\": ");
     },
     true, 1, true},
};

class SettingsDamagedBetweenRuns : public ::testing::TestWithParam<BetweenRuns> {};

TEST_P(SettingsDamagedBetweenRuns, TheGameStartsWithTheCounterItCanTrust) {
  const BetweenRuns& c = GetParam();
  testsupport::TempDir dir("fault-between");
  const fs::path file = dir / "settings.json";
  PlayTwoLevels(file);
  c.damage(file);

  Game g(file);
  ASSERT_TRUE(g.started);
  EXPECT_TRUE(g.InALevel());
  EXPECT_EQ(g.Counter(), c.counter);
  EXPECT_THAT(g.log, ::testing::Contains(std::to_string(c.counter - 1) + " loading"));
  if (c.reported) {
    ASSERT_THAT(g.warnings, SizeIs(1));
    EXPECT_THAT(g.warnings[0], HasSubstr(file.string()));
  } else {
    EXPECT_THAT(g.warnings, IsEmpty());
  }
  g.Continue();
  EXPECT_EQ(StoredCounter(file), c.savesAgain ? c.counter + 1 : -1);
  EXPECT_THAT(Temporaries(dir.Path()), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsDamagedBetweenRuns, ::testing::ValuesIn(kBetweenRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// A small tmpfs of the test's own where the machine lets it mount one (root, or a user
// namespace), so the disk really fills up and a folder can really be read-only; otherwise the
// same faults are injected in the file layer.
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& dir) : dir_(dir) {
    fs::create_directories(dir_);
    mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") == 0;
  }
  ~SmallDisk() {
    platform::SetWriteFaultForTesting(nullptr);
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool Real() const { return mounted_; }

  // Fills every free block; the next write that needs one fails with ENOSPC.
  void Fill() {
    if (!mounted_) {
      platform::SetWriteFaultForTesting([](std::string_view step) { return step == "write"; });
      return;
    }
    const int fd = ::open((dir_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(512, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ASSERT_EQ(errno, ENOSPC);
    ::close(fd);
  }
  void Free() {
    platform::SetWriteFaultForTesting(nullptr);
    fs::remove(dir_ / "filler");
  }
  // Even root cannot write to a read-only mount; a chmod only stops other users.
  bool MakeReadOnly(bool on) {
    if (!mounted_) return false;
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (on ? MS_RDONLY : 0);
    return ::mount("tmpfs", dir_.c_str(), "tmpfs", flags, "size=256k") == 0;
  }

 private:
  fs::path dir_;
  bool mounted_ = false;
};

TEST(DiskFull, TheCounterSaveFailsLoudlyAndTheLastSavedOneStays) {
  testsupport::TempDir dir("fault-full");
  SmallDisk disk(dir / "disk");
  if (!disk.Real()) std::printf("no tmpfs could be mounted: the full disk is injected\n");
  const fs::path file = dir / "disk/settings.json";
  {
    Game g(file);
    g.Continue();
    ASSERT_EQ(StoredCounter(file), 2);
    const std::string backup = testsupport::ReadFile(dir / "disk/settings.json.bak");
    disk.Fill();
    g.Continue();  // won level 2 on a full disk
    ASSERT_THAT(g.warnings, SizeIs(1));
    EXPECT_THAT(g.warnings[0], HasSubstr(file.string()));
    EXPECT_THAT(g.warnings[0], HasSubstr(std::generic_category().message(ENOSPC)));
    EXPECT_EQ(g.Counter(), 3) << "the session keeps the new counter";
    EXPECT_TRUE(g.InALevel()) << "the game went on into the next level";
    EXPECT_EQ(StoredCounter(file), 2);
    EXPECT_EQ(testsupport::ReadFile(dir / "disk/settings.json.bak"), backup);
    EXPECT_THAT(Temporaries(dir / "disk"), IsEmpty());
    disk.Free();
  }
  Game next(file);
  EXPECT_THAT(next.warnings, IsEmpty());
  EXPECT_EQ(next.Counter(), 2);
}

TEST(DiskFull, TheAnalyticsLogKeepsWholeLines) {
  testsupport::TempDir dir("fault-analytics");
  SmallDisk disk(dir / "disk");
  if (!disk.Real()) GTEST_SKIP() << "no tmpfs; the log's full disk is covered with /dev/full";
  const fs::path log = dir / "disk/analytics.jsonl";
  const fs::path settings = dir / "settings.json";  // off the small disk
  {
    Game g(settings, log.string());
    // A whole line of padding ends the log a few bytes short of a block, and the disk is then
    // filled: the next report starts in that block and runs out of room halfway.
    const size_t size = fs::file_size(log);
    const size_t room = 12;
    const size_t target = (size / 4096 + 2) * 4096 - room;
    const std::string prefix = "{\"report\":\"padding\",\"text\":\"", suffix = "\"}\n";
    testsupport::WriteFile(
        log, testsupport::ReadFile(log) + prefix +
                 std::string(target - size - prefix.size() - suffix.size(), 'x') + suffix);
    ASSERT_EQ(fs::file_size(log), target);
    disk.Fill();
    g.Continue();
    ASSERT_THAT(g.warnings, SizeIs(1));
    EXPECT_THAT(g.warnings[0], HasSubstr(log.string()));
    EXPECT_TRUE(g.InALevel());
    disk.Free();
  }
  Game next(settings, log.string());
  EXPECT_THAT(next.warnings, IsEmpty());
  const std::string bytes = testsupport::ReadFile(log);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), '\n');
  size_t start = 0;
  int lines = 0;
  for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
    platform::Json j;
    std::string error;
    EXPECT_TRUE(platform::ParseJson(bytes.substr(start, end - start), j, error))
        << "line " << lines << ": " << bytes.substr(start, end - start);
    ++lines;
  }
  EXPECT_GE(lines, 2);
}

TEST(DiskFull, AnEditorSaveFailsAndTheSavedLevelStays) {
  testsupport::TempDir dir("fault-level");
  SmallDisk disk(dir / "disk");
  game::LevelSession session;
  session.saveTo = dir / "disk/levels/Mine.json";
  game::LevelLayout layout;
  layout.points = {{0, 0, 0}, {0, 0, 20}};
  layout.roads = {{0, 20, 0}};
  std::string error;
  ASSERT_TRUE(session.Save(layout, error)) << error;
  const std::string saved = testsupport::ReadFile(session.saveTo);

  layout.points.push_back({-20, 0, 20});
  layout.roads.push_back({1, 20, 0});
  disk.Fill();
  EXPECT_FALSE(session.Save(layout, error));
  EXPECT_THAT(error, HasSubstr(session.saveTo.string()));
  EXPECT_EQ(testsupport::ReadFile(session.saveTo), saved);
  EXPECT_THAT(Temporaries(session.saveTo.parent_path()), IsEmpty());

  disk.Free();
  ASSERT_TRUE(session.Save(layout, error)) << error;
  game::LevelLayout read;
  ASSERT_TRUE(game::ReadLevelFile(session.saveTo, read, error)) << error;
  EXPECT_EQ(read.points.size(), 3u);
}

TEST(ReadOnlyFolder, TheGamePlaysOnAndTheCounterWaitsForTheNextRun) {
  testsupport::TempDir dir("fault-readonly");
  SmallDisk disk(dir / "disk");
  const fs::path file = dir / "disk/settings.json";
  PlayTwoLevels(file);
  if (!disk.MakeReadOnly(true)) GTEST_SKIP() << "no read-only mount here (not root)";
  {
    Game g(file);
    EXPECT_THAT(g.warnings, IsEmpty());
    EXPECT_EQ(g.Counter(), 3);
    g.Continue();
    ASSERT_THAT(g.warnings, SizeIs(1));
    EXPECT_THAT(g.warnings[0], HasSubstr(file.string()));
    EXPECT_TRUE(g.InALevel());
    EXPECT_EQ(StoredCounter(file), 3);
  }
  ASSERT_TRUE(disk.MakeReadOnly(false));
  Game next(file);
  EXPECT_EQ(next.Counter(), 3);
  next.Continue();
  EXPECT_EQ(StoredCounter(file), 4);
  EXPECT_THAT(Temporaries(dir / "disk"), IsEmpty());
}

// A child process saves counters as fast as it can and is killed without warning at a random
// moment; over many runs the kill lands in every step of a save. The file must always hold the
// last counter the child knew saved or the one it was saving, and the next start must be quiet.
TEST(KilledDuringSave, TheFileHoldsTheLastOrTheNextCounterAndTheGameStarts) {
  testsupport::TempDir dir("fault-kill");
  const fs::path file = dir / "settings.json";
  std::mt19937 random(20261223);
  std::uniform_int_distribution<int> delayUs(200, 40000);
  int32_t stored = 0;
  int killedMidway = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  int runs = 0;
  for (; runs < 60 && std::chrono::steady_clock::now() < deadline; ++runs) {
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(acks[0]);
      platform::SettingsStore store(file, [](const std::string&) { ::_exit(3); });
      for (int32_t next = store.GetInt(game::kPlayerLevelKey, 0) + 1;; ++next) {
        if (!store.SetInt(game::kPlayerLevelKey, next)) ::_exit(4);
        if (::write(acks[1], &next, sizeof next) != sizeof next) ::_exit(5);
      }
    }
    ::close(acks[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << WEXITSTATUS(status);
    int32_t acked = stored, v = 0;
    while (::read(acks[0], &v, sizeof v) == sizeof v)
      acked = v;
    ::close(acks[0]);

    SCOPED_TRACE(::testing::Message() << "run " << runs << ", last saved " << acked);
    std::vector<std::string> warnings;
    platform::SettingsStore after(file, [&](const std::string& w) { warnings.push_back(w); });
    ASSERT_THAT(warnings, IsEmpty());
    stored = after.GetInt(game::kPlayerLevelKey, 0);
    if (acked == 0 && stored == 0) continue;  // killed before the first save
    ASSERT_TRUE(stored == acked || stored == acked + 1) << "the file holds " << stored;
    killedMidway += stored == acked + 1;
    ASSERT_TRUE(Whole(fs::path(file) += ".bak")) << "the backup is whole too";
  }
  EXPECT_GE(runs, 20);
  std::printf(
      "killed during save: %d runs, the last counter %d, %d kills after a rename but "
      "before the child heard of it\n",
      runs, stored, killedMidway);
  // Whatever a kill left behind, the game starts from the stored counter.
  Game g(file);
  EXPECT_THAT(g.warnings, IsEmpty());
  EXPECT_EQ(g.Counter(), stored);
  g.Continue();
  EXPECT_EQ(StoredCounter(file), stored + 1);
  EXPECT_THAT(Temporaries(dir.Path()), IsEmpty()) << "an interrupted save's temporary is left";
}

// The fixes the kill loop needed, each on its own.
TEST(KilledDuringSave, ADeadWritersTemporaryGoesWithTheNextWriteALiveOnesStays) {
  testsupport::TempDir dir("fault-stale");
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  const std::string deadTemp = "settings.json.tmp-" + std::to_string(dead) + "-0";
  const std::string liveTemp = "settings.json.tmp-" + std::to_string(::getppid()) + "-0";
  const std::string otherFile = "other.json.tmp-" + std::to_string(dead) + "-0";
  for (const std::string& name : {deadTemp, liveTemp, otherFile})
    dir.Write(name, "{\"PlayerLevel\": ");

  ASSERT_TRUE(platform::WriteFileAtomically(dir / "settings.json", "{}\n").ok);
  EXPECT_FALSE(fs::exists(dir / deadTemp));
  EXPECT_TRUE(fs::exists(dir / liveTemp)) << "a running writer's file is still in use";
  EXPECT_TRUE(fs::exists(dir / otherFile)) << "another file's temporaries are not this write's";
}

TEST(KilledDuringSave, TheFirstSaveWritesNoBackupOfNothing) {
  testsupport::TempDir dir("fault-first");
  const fs::path file = dir / "settings.json";
  std::vector<std::string> warnings;
  platform::SettingsStore store(file, [&](const std::string& w) { warnings.push_back(w); });
  ASSERT_TRUE(store.SetInt(game::kPlayerLevelKey, 1));
  // A kill between a backup and the file would otherwise leave only "{}" in the backup, and the
  // next start would report the file as deleted by the player.
  EXPECT_FALSE(fs::exists(fs::path(file) += ".bak"));
  ASSERT_TRUE(store.SetInt(game::kPlayerLevelKey, 2));
  EXPECT_EQ(StoredCounter(fs::path(file) += ".bak"), 1);
  EXPECT_THAT(warnings, IsEmpty());
}

}  // namespace
