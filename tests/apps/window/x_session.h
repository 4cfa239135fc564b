#pragma once
// A real window for tests: an X server of its own (Xvfb), a program started as a child process
// with its own environment, and xdotool's input, as a person's mouse and keyboard would send it.
// WindowTest is the set-up every window test shares.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace xsession {

using namespace std::chrono_literals;

inline bool OnPath(const std::string& tool) {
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
inline std::string Capture(const std::string& command) {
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
  explicit XSession(const testsupport::TempDir& dir) : dir_(dir) {
    // The server picks a free display and writes its number to a pipe: tests run side by side,
    // and a display number guessed from the process id can meet another test's server.
    int fds[2];
    if (::pipe(fds) != 0) return;
    x_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                        "0", "1400x1200x24", "-nolisten", "tcp"},
               std::vector<std::string>{}, (dir.Path() / "xvfb.log").string());
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (x_->Started() && std::chrono::steady_clock::now() < end) {
      if (::poll(&p, 1, 100) <= 0) continue;
      char c = 0;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return;
    display_ = ":" + number;
    ready_ = std::filesystem::exists("/tmp/.X11-unix/X" + number);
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
  std::optional<Child> x_;
  bool ready_ = false;
};

// What a window shows, read with xwd: 0xRRGGBB a pixel, rows from the top.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// xwd's dump of a window: a big-endian header, the window's name, a colour map, then the pixels
// in the server's byte order. Empty when the tool failed or wrote something else.
inline Picture Grab(const std::string& display, const std::string& window,
                    const std::filesystem::path& file) {
  Picture pic;
  (void)Capture(display + " xwd -silent -id " + window + " -out " + file.string() + "; echo");
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return pic;
  std::vector<unsigned char> d;
  unsigned char buf[65536];
  while (size_t n = std::fread(buf, 1, sizeof buf, f))
    d.insert(d.end(), buf, buf + n);
  std::fclose(f);
  const auto card = [&d](size_t i) {
    return uint32_t(d[4 * i]) << 24 | uint32_t(d[4 * i + 1]) << 16 | uint32_t(d[4 * i + 2]) << 8 |
           uint32_t(d[4 * i + 3]);
  };
  if (d.size() < 100) return pic;
  const uint32_t headerSize = card(0), format = card(2), width = card(4), height = card(5);
  const uint32_t byteOrder = card(7), bpp = card(11), stride = card(12), colours = card(19);
  const uint32_t rmask = card(14), gmask = card(15), bmask = card(16);
  const size_t start = size_t(headerSize) + size_t(colours) * 12;
  if (format != 2 || bpp != 32 || d.size() < start + size_t(stride) * height) return pic;
  const auto shift = [](uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1))
      mask >>= 1, ++s;
    return s;
  };
  pic.width = int(width);
  pic.height = int(height);
  pic.pixels.resize(size_t(width) * height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = &d[start + size_t(y) * stride + 4 * size_t(x)];
      const uint32_t v =
          byteOrder == 0
              ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
              : uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
      pic.pixels[size_t(y) * width + x] = ((v & rmask) >> shift(rmask)) << 16 |
                                          ((v & gmask) >> shift(gmask)) << 8 |
                                          ((v & bmask) >> shift(bmask));
    }
  return pic;
}

// A test of the shipped binary (RUNNER_BINARY) in a window: skipped where the tools are missing,
// else a folder and an X server of its own. Start runs the program there with a settings file of
// the folder and no sound device, and waits for its window.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool"))
      GTEST_SKIP() << "needs Xvfb and xdotool (scripts/packages.txt installs them)";
    x_.emplace(dir_);
    ASSERT_TRUE(x_->Ready()) << "Xvfb did not start";
  }

  // `runner` with `args`, its output in `log` of the folder; window_ is then its window titled
  // `title`, focused.
  ::testing::AssertionResult Start(std::vector<std::string> args, const std::string& title,
                                   const std::string& log = "game.log") {
    args.insert(args.begin(), RUNNER_BINARY);
    args.insert(args.end(), {"--settings", (dir_.Path() / "settings.json").string()});
    program_.emplace(std::move(args),
                     std::vector<std::string>{x_->DisplayEnv(), "SDL_AUDIODRIVER=dummy"},
                     (dir_.Path() / log).string());
    if (!program_->Started())
      return ::testing::AssertionFailure() << RUNNER_BINARY " did not start";
    window_ = x_->FindWindow(title);
    if (window_.empty())
      return ::testing::AssertionFailure() << "no window titled " << title << " appeared:\n"
                                           << dir_.Read(log);
    return ::testing::AssertionSuccess();
  }

  testsupport::TempDir dir_{"window"};
  std::optional<XSession> x_;
  std::optional<Child> program_;
  std::string window_;
};

}  // namespace xsession
