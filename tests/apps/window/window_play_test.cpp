// The game in a real window: an X server of its own (Xvfb), the shipped binary, and pointer
// events from xdotool, as a player's mouse would send them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/io/json_util.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

using host::Json;
using namespace std::chrono_literals;

bool OnPath(const std::string& tool) {
  std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string dir; std::getline(path, dir, ':');)
    if (!dir.empty() && ::access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
  return false;
}

// A child process with extra environment; killed when dropped.
class Child {
 public:
  Child(std::vector<std::string> argv, const std::vector<std::string>& env,
        const std::string& outFile = "") {
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e)
      envs.emplace_back(*e);
    envs.insert(envs.end(), env.begin(), env.end());
    std::vector<char*> a, e;
    for (auto& s : argv)
      a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : envs)
      e.push_back(s.data());
    e.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!outFile.empty()) {
      posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      posix_spawn_file_actions_adddup2(&fa, 1, 2);
    }
    if (posix_spawnp(&pid_, a[0], &fa, nullptr, a.data(), e.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status;
      ::waitpid(pid_, &status, 0);
    }
  }
  bool Started() const { return pid_ > 0; }
  // The exit code, or -1 when it did not end in time (it is then killed).
  int Wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() > end) return -1;
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

// Runs a command to its end and returns what it printed (empty on failure).
std::string Capture(const std::string& command) {
  std::string text;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p))
      text.append(buf, n);
    if (::pclose(p) != 0) text.clear();
  }
  return text;
}

// An X server of its own (Xvfb) and a program's window on it, found by its title.
class XSession {
 public:
  explicit XSession(const testsupport::TempDir& dir)
      : dir_(dir),
        display_(":" + std::to_string(40 + static_cast<int>(::getpid() % 200))),
        x_({"Xvfb", display_, "-screen", "0", "1400x1200x24", "-nolisten", "tcp"}, {},
           (dir.Path() / "xvfb.log").string()) {
    const std::string socket = "/tmp/.X11-unix/X" + display_.substr(1);
    for (int i = 0; i < 250 && !std::filesystem::exists(socket); ++i)
      std::this_thread::sleep_for(20ms);
    ready_ = x_.Started() && std::filesystem::exists(socket);
  }
  bool Ready() const { return ready_; }
  std::string DisplayEnv() const { return "DISPLAY=" + display_; }
  std::string Xdo() const { return DisplayEnv() + " xdotool "; }
  // The window with exactly this title, focused; empty when none appeared.
  std::string FindWindow(const std::string& title) const {
    std::string window;
    for (int i = 0; i < 100 && window.empty(); ++i) {
      window =
          Capture(Xdo() + "search --onlyvisible --name '^" + title + "$' 2>/dev/null | head -n1");
      while (!window.empty() && (window.back() == '\n' || window.back() == ' '))
        window.pop_back();
      if (window.empty()) std::this_thread::sleep_for(100ms);
    }
    // No window manager: focus is given, not asked for.
    if (!window.empty())
      (void)Capture(Xdo() + "windowfocus --sync " + window + " 2>/dev/null; echo");
    return window;
  }

 private:
  const testsupport::TempDir& dir_;
  std::string display_;
  Child x_;
  bool ready_ = false;
};

TEST(WindowPlay, APressStartsTheRunAndADragRightSteersRight) {
  if (!OnPath("Xvfb") || !OnPath("xdotool"))
    GTEST_SKIP() << "needs Xvfb and xdotool (scripts/packages.txt installs them)";
  testsupport::TempDir dir("window-play");
  XSession x(dir);
  ASSERT_TRUE(x.Ready()) << "Xvfb did not start";

  const std::string dump = (dir.Path() / "state.json").string();
  const std::string trace = (dir.Path() / "trace.jsonl").string();
  Child game({RUNNER_BINARY, "play", "--scene", "Level1", "--seconds", "7", "--settings",
              (dir.Path() / "settings.json").string(), "--dump-state", dump, "--trace", trace},
             {x.DisplayEnv(), "SDL_AUDIODRIVER=dummy"}, (dir.Path() / "game.log").string());
  ASSERT_TRUE(game.Started());

  const std::string xdo = x.Xdo();
  const std::string window = x.FindWindow("Runner");
  ASSERT_FALSE(window.empty()) << "no window titled Runner appeared:\n" << dir.Read("game.log");
  std::this_thread::sleep_for(1s);  // the boot scene hands over to level 1
  ASSERT_FALSE(
      Capture(xdo + "mousemove --window " + window + " 270 700 mousedown 1; echo").empty());
  std::this_thread::sleep_for(400ms);
  for (int i = 0; i < 12; ++i) {
    (void)Capture(xdo + "mousemove_relative 10 0; echo");
    std::this_thread::sleep_for(40ms);
  }
  std::this_thread::sleep_for(300ms);
  (void)Capture(xdo + "mouseup 1; echo");

  ASSERT_EQ(game.Wait(60s), 0) << dir.Read("game.log");

  // The run started on the press...
  bool started = false;
  std::istringstream lines(dir.Read("trace.jsonl"));
  for (std::string line; std::getline(lines, line);) {
    Json e = Json::parse(line);
    if (e.value("event", "") == "trigger" && e.value("name", "") == "Starting") started = true;
  }
  EXPECT_TRUE(started) << "no \"Starting\" trigger in the trace";
  // ...and the drag took the character to the right of the road's middle.
  Json state = Json::parse(dir.Read("state.json"));
  bool found = false;
  for (const Json& o : state["objects"]) {
    if (o["path"] != "PlayerRoot/Player") continue;
    found = true;
    EXPECT_GT(o["localPosition"][0].get<double>(), 0.3) << o["localPosition"].dump();
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(state["scene"], "Level1");
}

// The editor as a designer meets it: roads typed on the keyboard, the on-screen Save control
// clicked, and the level file written where --out says.
TEST(WindowEdit, TypedRoadsAndTheSaveControlWriteTheLevel) {
  if (!OnPath("Xvfb") || !OnPath("xdotool"))
    GTEST_SKIP() << "needs Xvfb and xdotool (scripts/packages.txt installs them)";
  testsupport::TempDir dir("window-edit");
  XSession x(dir);
  ASSERT_TRUE(x.Ready()) << "Xvfb did not start";
  const std::string level = (dir.Path() / "mine.json").string();
  Child editor({RUNNER_BINARY, "edit", "--out", level, "--seconds", "6", "--settings",
                (dir.Path() / "settings.json").string()},
               {x.DisplayEnv(), "SDL_AUDIODRIVER=dummy"}, (dir.Path() / "editor.log").string());
  ASSERT_TRUE(editor.Started());
  const std::string window = x.FindWindow("Runner level editor");
  ASSERT_FALSE(window.empty()) << "no editor window appeared:\n" << dir.Read("editor.log");
  std::this_thread::sleep_for(500ms);
  for (const char* key : {"w", "d", "w"}) {
    (void)Capture(x.Xdo() + "key --window " + window + " " + key + "; echo");
    std::this_thread::sleep_for(150ms);
  }
  // The Save control sits at the top right of the 1280x720 window.
  (void)Capture(x.Xdo() + "mousemove --window " + window + " 1200 24 click 1; echo");
  ASSERT_EQ(editor.Wait(60s), 0) << dir.Read("editor.log");
  ASSERT_TRUE(std::filesystem::exists(level)) << dir.Read("editor.log");
  const Json saved = Json::parse(dir.Read("mine.json"));
  ASSERT_EQ(saved["roads"].size(), 4u);  // the start-up road and the three typed
  EXPECT_EQ(saved["roads"][2]["direction"], "right");
  EXPECT_NE(dir.Read("editor.log").find("Save writes " + level), std::string::npos);
}

}  // namespace
