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

TEST(WindowPlay, APressStartsTheRunAndADragRightSteersRight) {
  if (!OnPath("Xvfb") || !OnPath("xdotool"))
    GTEST_SKIP() << "needs Xvfb and xdotool (scripts/packages.txt installs them)";
  testsupport::TempDir dir("window-play");
  // A display number of our own, so parallel runs do not meet.
  const int display = 40 + static_cast<int>(::getpid() % 200);
  const std::string d = ":" + std::to_string(display);
  Child x({"Xvfb", d, "-screen", "0", "1024x1200x24", "-nolisten", "tcp"}, {},
          (dir.Path() / "xvfb.log").string());
  ASSERT_TRUE(x.Started());
  const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
  for (int i = 0; i < 250 && !std::filesystem::exists(socket); ++i)
    std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(std::filesystem::exists(socket)) << "Xvfb did not start";

  const std::string dump = (dir.Path() / "state.json").string();
  const std::string trace = (dir.Path() / "trace.jsonl").string();
  Child game({RUNNER_BINARY, "play", "--scene", "Level1", "--seconds", "7", "--settings",
              (dir.Path() / "settings.json").string(), "--dump-state", dump, "--trace", trace},
             {"DISPLAY=" + d, "SDL_AUDIODRIVER=dummy"}, (dir.Path() / "game.log").string());
  ASSERT_TRUE(game.Started());

  const std::string xdo = "DISPLAY=" + d + " xdotool ";
  std::string window;
  for (int i = 0; i < 100 && window.empty(); ++i) {
    window = Capture(xdo + "search --onlyvisible --name '^Runner$' 2>/dev/null | head -n1");
    while (!window.empty() && (window.back() == '\n' || window.back() == ' '))
      window.pop_back();
    if (window.empty()) std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(window.empty()) << "no window titled Runner appeared:\n" << dir.Read("game.log");
  // No window manager: focus is given, not asked for.
  (void)Capture(xdo + "windowfocus --sync " + window + " 2>/dev/null; echo");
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

}  // namespace
