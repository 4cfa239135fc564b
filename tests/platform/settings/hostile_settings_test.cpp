// Settings paths that are not a plain small settings file: each is opened in a child process, so
// a crash or a block in the store fails its own case in time instead of the whole run.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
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

constexpr std::chrono::milliseconds kChildLimit{30000};

// What a game makes of the path: it loads, reads the counter, and saves two changes.
Json OpenAndSave(const fs::path& file) {
  std::vector<std::string> warnings;
  SettingsStore store(file, [&](const std::string& w) { warnings.push_back(w); });
  Json report;
  report["loadWarnings"] = warnings.size();
  report["target"] = store.Target().string();
  report["loaded"] = store.GetInt("PlayerLevel", -1);
  report["firstSave"] = store.SetInt("PlayerLevel", 6);
  report["secondSave"] = store.SetInt("SoundOn", 0);
  report["kept"] = store.GetInt("PlayerLevel", -1);
  report["warnings"] = warnings;
  return report;
}

// A path as the file system shows it, without following a link: its kind, and a regular file's
// bytes or a link's text, so "nothing changed" can be checked for anything.
std::string Describe(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "absent";
  if (S_ISREG(info.st_mode)) return "file:" + testsupport::ReadFile(path);
  if (S_ISLNK(info.st_mode)) return "link:" + fs::read_symlink(path).string();
  if (S_ISDIR(info.st_mode)) return "folder";
  return FileKindName(info.st_mode) + ":" + std::to_string(info.st_ino);
}

// Everything below `dir`, links not followed (a loop of them must not stop the walk).
void Snapshot(const fs::path& dir, const fs::path& below, std::map<std::string, std::string>& out) {
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string kind = Describe(e.path());
    out[(below / e.path().filename()).string()] = kind;
    if (kind == "folder") Snapshot(e.path(), below / e.path().filename(), out);
  }
}
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> found;
  Snapshot(dir, {}, found);
  return found;
}

std::string Nested(size_t depth) {
  return R"({"SoundOn": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

struct Hostile {
  const char* name;
  fs::path (*make)(const fs::path& dir);  // makes the thing and returns the path for the store
  bool damaged;      // damaged content in a regular file, else something to leave alone
  const char* says;  // what the warning says is wrong
};

void PrintTo(const Hostile& c, std::ostream* os) {
  *os << c.name;
}

const Hostile kHostile[] = {
    {"NestedTooDeep",
     [](const fs::path& dir) {
       testsupport::WriteFile(dir / "settings.json", Nested(100000));
       return dir / "settings.json";
     },
     true, "not valid JSON: nested deeper than"},
    {"Oversize",
     [](const fs::path& dir) {
       // Sound JSON, only far too much of it.
       testsupport::WriteFile(dir / "settings.json",
                              R"({"PlayerLevel": 2})" + std::string(size_t{2} << 20, ' '));
       return dir / "settings.json";
     },
     true, "over the limit of 1048576 bytes"},
    {"Fifo",
     [](const fs::path& dir) {
       ::mkfifo((dir / "settings.json").c_str(), 0600);
       return dir / "settings.json";
     },
     false, "a FIFO, not a regular file"},
    {"Folder",
     [](const fs::path& dir) {
       fs::create_directories(dir / "settings.json");
       testsupport::WriteFile(dir / "settings.json/keep.txt", "the player's own");
       return dir / "settings.json";
     },
     false, "a folder, not a regular file"},
    {"EndlessDevice",
     [](const fs::path& dir) {
       // /dev/zero itself, or as root a node of the same device in the test's folder: should the
       // store ever move a device aside again, it must not be the machine's own.
       if (::geteuid() != 0) return fs::path("/dev/zero");
       ::mknod((dir / "settings.json").c_str(), S_IFCHR | 0600, makedev(1, 5));
       return dir / "settings.json";
     },
     false, "a character device, not a regular file"},
    {"Socket",
     [](const fs::path& dir) {
       const fs::path file = dir / "settings.json";
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       std::strncpy(address.sun_path, file.c_str(), sizeof address.sun_path - 1);
       const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
       (void)::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
       ::close(fd);  // the socket file stays
       return file;
     },
     false, "a socket, not a regular file"},
    {"LinkToFolder",
     [](const fs::path& dir) {
       fs::create_directories(dir / "real");
       fs::create_symlink("real", dir / "settings.json");
       return dir / "settings.json";
     },
     false, "a folder, not a regular file"},
    {"LoopOfLinks",
     [](const fs::path& dir) {
       fs::create_symlink("other.json", dir / "settings.json");
       fs::create_symlink("settings.json", dir / "other.json");
       return dir / "settings.json";
     },
     false, "symbolic links"},
    {"PathThroughAFile",
     [](const fs::path& dir) {
       testsupport::WriteFile(dir / "plain", "a file, not a folder");
       return dir / "plain" / "settings.json";
     },
     false, "Not a directory"},
};

class HostileSettingsTest : public ::testing::TestWithParam<Hostile> {
 protected:
  testsupport::TempDir dir_{"settings-hostile"};
};

TEST_P(HostileSettingsTest, IsReportedOnceByPathAndOnlyDamagedContentIsSetAside) {
  const Hostile& c = GetParam();
  const fs::path file = c.make(dir_.Path());
  // Beside the path: where a backup, a damaged copy or a lock would go.
  const char* kBeside[] = {"", ".bak", ".corrupt", ".lock"};
  std::map<std::string, std::string> before;
  for (const char* suffix : kBeside)
    before[suffix] = Describe(fs::path(file) += suffix);
  const auto folderBefore = Snapshot(dir_.Path());

  const auto start = std::chrono::steady_clock::now();
  testsupport::ChildProcess game([&] { return OpenAndSave(file); });
  Json report;
  ASSERT_TRUE(game.Finish(kChildLimit, report)) << "the game on " << file << ": " << game.Failure();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10))
      << "opening it must not wait for anything";

  const auto warnings = report["warnings"].get<std::vector<std::string>>();
  ASSERT_EQ(report["loadWarnings"], 1) << report.dump(2);
  EXPECT_THAT(warnings[0], HasSubstr("'" + file.string() + "'"));
  EXPECT_THAT(warnings[0], HasSubstr(c.says));
  if (c.damaged) {
    EXPECT_THAT(warnings[0], HasSubstr("is damaged"));
  } else {
    EXPECT_THAT(warnings[0], HasSubstr("cannot be used"));
  }
  EXPECT_EQ(report["kept"], 6) << "the game goes on with the value it set";

  if (c.damaged) {
    EXPECT_THAT(warnings, SizeIs(1)) << "the saves after the repair are quiet";
    EXPECT_EQ(report["firstSave"], true);
    EXPECT_EQ(report["secondSave"], true);
    EXPECT_EQ(Describe(fs::path(file) += ".corrupt"), before[""]) << "set aside byte for byte";
    std::vector<std::string> later;
    SettingsStore reopened(file, [&](const std::string& w) { later.push_back(w); });
    EXPECT_THAT(later, IsEmpty());
    EXPECT_EQ(reopened.GetInt("PlayerLevel", -1), 6);
    EXPECT_EQ(reopened.GetInt("SoundOn", -1), 0);
    return;
  }
  // Told once, at the start; the saves fail quietly after that.
  EXPECT_THAT(warnings, SizeIs(1)) << report.dump(2);
  EXPECT_THAT(warnings[0], HasSubstr("memory only"));
  EXPECT_EQ(report["firstSave"], false);
  EXPECT_EQ(report["secondSave"], false);
  for (const char* suffix : kBeside)
    EXPECT_EQ(Describe(fs::path(file) += suffix), before[suffix]) << "at " << file << suffix;
  EXPECT_EQ(Snapshot(dir_.Path()), folderBefore) << "nothing in the folder was touched";
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileSettingsTest, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// The game's start-up path, not only one given on the command line, survives such a file.
TEST(HostileSettingsDefaultPathTest, ADeeplyNestedFileAtTheDefaultPathIsSetAside) {
  testsupport::TempDir dir("settings-default");
  const fs::path file = dir / "runner" / "settings.json";
  fs::create_directories(file.parent_path());
  const std::string deep = Nested(100000);
  testsupport::WriteFile(file, deep);

  testsupport::ChildProcess game([&] {
    ::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    Json report = OpenAndSave(SettingsStore::DefaultPath());
    report["path"] = SettingsStore::DefaultPath().string();
    return report;
  });
  Json report;
  ASSERT_TRUE(game.Finish(kChildLimit, report)) << game.Failure();
  EXPECT_EQ(report["path"], file.string());
  ASSERT_EQ(report["loadWarnings"], 1);
  EXPECT_THAT(report["warnings"][0].get<std::string>(), HasSubstr("nested deeper"));
  EXPECT_EQ(report["firstSave"], true);
  EXPECT_EQ(testsupport::ReadFile(fs::path(file) += ".corrupt"), deep);
}

// A link to the settings file kept elsewhere: the store works on the file it points to.
struct Linked {
  const char* name;
  const char* linkText;     // relative to the test's folder unless it starts with '/'
  const char* targetBytes;  // what the linked file holds; nullptr: it does not exist yet
  const char* says;         // the one warning's reason; nullptr: a quiet start
};

void PrintTo(const Linked& c, std::ostream* os) {
  *os << c.name;
}

const Linked kLinked[] = {
    {"RelativeLinkToFile", "real/settings.json", R"({"PlayerLevel": 3})", nullptr},
    {"AbsoluteLinkToFile", "/real/settings.json", R"({"PlayerLevel": 3})", nullptr},
    {"ChainOfLinks", "hop.json", R"({"PlayerLevel": 3})", nullptr},
    {"DanglingLink", "real/not/yet/settings.json", nullptr, nullptr},
    {"LinkToDamagedFile", "real/settings.json", "{oops", "is damaged"},
};

class LinkedSettingsTest : public ::testing::TestWithParam<Linked> {
 protected:
  testsupport::TempDir dir_{"settings-link"};
};

TEST_P(LinkedSettingsTest, SavesGoToTheLinkedFileAndTheLinkStays) {
  const Linked& c = GetParam();
  const fs::path link = dir_ / "settings.json";
  const bool chain = std::string(c.name) == "ChainOfLinks";
  const fs::path target =
      chain ? dir_ / "real" / "settings.json"
            : (c.linkText[0] == '/' ? dir_.Path() / (c.linkText + 1) : dir_ / c.linkText);
  const std::string linkText = c.linkText[0] == '/' ? target.string() : c.linkText;
  fs::create_directories(dir_ / "real");
  if (chain) fs::create_symlink("real/settings.json", dir_ / "hop.json");
  fs::create_symlink(linkText, link);
  if (c.targetBytes) testsupport::WriteFile(target, c.targetBytes);

  std::vector<std::string> warnings;
  {
    SettingsStore store(link, [&](const std::string& w) { warnings.push_back(w); });
    EXPECT_EQ(store.Target(), target);
    if (c.says) {
      ASSERT_THAT(warnings, SizeIs(1));
      EXPECT_THAT(warnings[0], HasSubstr("'" + link.string() + "' (a link to '" + target.string()));
      EXPECT_THAT(warnings[0], HasSubstr(c.says));
      EXPECT_EQ(testsupport::ReadFile(fs::path(target) += ".corrupt"), c.targetBytes);
    } else {
      EXPECT_THAT(warnings, IsEmpty());
      EXPECT_EQ(store.GetInt("PlayerLevel", -1), c.targetBytes ? 3 : -1);
    }
    ASSERT_TRUE(store.SetInt("PlayerLevel", 4));
    ASSERT_TRUE(store.SetInt("PlayerLevel", 5));
  }
  EXPECT_EQ(Describe(link), "link:" + linkText);
  if (chain) {
    EXPECT_EQ(Describe(dir_ / "hop.json"), "link:real/settings.json");
  }
  SettingsStore reread(target, [&](const std::string& w) { warnings.push_back(w); });
  EXPECT_EQ(reread.GetInt("PlayerLevel", -1), 5);
  SettingsStore backup(fs::path(target) += ".bak",
                       [&](const std::string& w) { warnings.push_back(w); });
  EXPECT_EQ(backup.GetInt("PlayerLevel", -1), 4) << "the backup is beside the linked file";
  EXPECT_THAT(warnings, SizeIs(c.says ? 1 : 0));
  for (const char* suffix : {".bak", ".corrupt", ".lock"})
    EXPECT_FALSE(fs::exists(fs::path(link) += suffix)) << "nothing beside the link: " << suffix;
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkedSettingsTest, ::testing::ValuesIn(kLinked),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
