#include "apps/runner/runner_app.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "apps/runner/autoplay.h"
#include "apps/runner/edit_session.h"
#include "apps/runner/window_app.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_counter.h"
#include "game/register.h"
#include "platform/app/screen.h"
#include "platform/host/host.h"
#include "platform/io/atomic_file.h"
#include "platform/scene/level_file.h"

#ifndef RUNNER_CONTENT_DIR
#define RUNNER_CONTENT_DIR "content"
#endif

namespace runner {

namespace {

const char* kHelp = R"(runner: a one-finger runner game with a level editor

usage:
  runner play [--headless] [options]    start the game from the boot scene, in a window
  runner sim [options]                  run with no display at a fixed time step
  runner screenshot --at S --out FILE.png [options]
                                        run like sim for S seconds, then render what a window
                                        would show into a PNG (no display needed)
  runner edit [--level FILE] [--out FILE] [--size WxH]
                                        the level editor, in a window: lay a road, place items,
                                        save; F5 saves and plays the level, F5 again edits it
  runner --help                         this text

options of every command but edit:
  --scene NAME|FILE    start from this scene of the build list, or this scene file
  --level FILE         play this level file (saved by the editor) in the game's level scene
  --settings FILE      the settings file (play: $XDG_CONFIG_HOME/runner/settings.json;
                       sim and screenshot: a fresh file of their own, removed at the end)
  --analytics FILE     append analytics reports to FILE as JSON Lines (default: off)
  --content DIR        the content folder (default: the source tree's content/)
  --seconds S          stop after S seconds (play: run until the window is closed)
  --autoplay           the demo mode: the game steers by itself and plays on
  --trace FILE         write the trace (JSON Lines) to FILE
  --dump-state FILE    write every object's state at the end to FILE

options of play:
  --headless           no window, no sound: the game's log only
  --size WxH           the window's size in pixels (default 540x960, portrait; see below)
  --fullscreen         start fullscreen (F11 or Alt+Enter toggles it)
  --mute               no sound

options of edit (and of sim --edit):
  --level FILE         continue this level file instead of starting a new road
  --out FILE           where Save writes the level (default: FILE's name, or the first free
                       level-N.json, in $XDG_DATA_HOME/runner/levels or
                       ~/.local/share/runner/levels)
  --size WxH           the window's size (default 1280x720)

options of sim and screenshot:
  --seed N             seed of the random source (default 1)
  --dt S               fixed frame time in seconds (default 1/60; from 0.0001 to 1)
  --input FILE         a JSON timeline of pointer, key, scroll and call events
  --hash               print a hash of the final state (sim)
  --max-seconds S      without --seconds, give up after S seconds (sim; default 600)
  --size WxH           the screen in pixels (default 540x960, or the input file's screen)
  --edit               a scripted editing session in the editor's design scene (sim); it ends
                       once the timeline is done and the level is saved
  --at S               the moment of the screenshot, in seconds (screenshot)
  --out FILE.png       where the screenshot goes (screenshot)

Without --seconds, sim runs until the level's outcome is on screen and the input timeline
has no events left. A fixed-step run takes at most 100000000 frames (--seconds, --max-seconds
or --at over --dt).

Sizes: each side from 16 to 8192 pixels; a picture that is drawn (a window, a screenshot) has
at most 16777216 pixels (4096x4096), and no more than the OpenGL context draws.

Exit codes: 0 done; 1 the run failed (no outcome in time, an output file could not be written,
no OpenGL); 2 a bad command line, path, input file, content folder (a scene, shader or font in
it), scene or level file. See docs/sim-formats.md, docs/editor.md and docs/level-format.md.
)";

std::atomic<bool> interrupted{false};
extern "C" void OnInterrupt(int) {
  interrupted = true;
}

struct Options {
  std::string command;
  std::map<std::string, std::string> values;
  std::set<std::string> flags;
  bool Flag(const char* f) const { return flags.count(f) != 0; }
};

// The largest picture a command that draws takes: 4096x4096 pixels (16.7 million). A
// multisampled offscreen frame costs about 50 bytes a pixel on its way to the file, so a
// screenshot stays under a gigabyte; a window that large is past any screen anyway.
constexpr long long kMaxPicturePixels = 4096LL * 4096;
// Fixed-step runs: a frame time from 0.1 ms to 1 s, and at most 100 million frames a run (over
// 19 days of game time at 60 frames a second).
constexpr double kMinDt = 1e-4, kMaxDt = 1;
constexpr long long kMaxFrames = 100'000'000;

// A whole number written as digits only (no sign, no spaces, no junk after), that fits `max`.
bool ParseDigits(std::string_view text, unsigned long long max, unsigned long long& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out <= max;
}

// "WxH", each from 16 to 8192 pixels; anything else (a sign, junk, a number past 8192, however
// large) is refused, not wrapped.
bool ParseSize(const std::string& text, int& w, int& h) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  unsigned long long a = 0, b = 0;
  const std::string_view view(text);
  if (!ParseDigits(view.substr(0, x), 8192, a) || !ParseDigits(view.substr(x + 1), 8192, b))
    return false;
  if (a < 16 || b < 16) return false;
  w = static_cast<int>(a);
  h = static_cast<int>(b);
  return true;
}

// A finite decimal number and nothing else (no spaces around it).
bool ParseNumber(const std::string& text, double& out) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && errno != ERANGE && std::isfinite(out);
}

// A path for messages: a runaway one (thousands of characters) is cut in its middle, at a
// character's edge.
std::string Shown(const std::string& path) {
  constexpr size_t kHead = 120, kTail = 40;
  if (path.size() <= kHead + kTail + 40) return path;
  size_t head = kHead, tail = path.size() - kTail;
  while (head > 0 && (static_cast<unsigned char>(path[head]) & 0xC0) == 0x80)
    --head;
  while (tail < path.size() && (static_cast<unsigned char>(path[tail]) & 0xC0) == 0x80)
    ++tail;
  return path.substr(0, head) + "..." + path.substr(tail) + " (" + std::to_string(path.size()) +
         " characters)";
}

enum class PathUse {
  kInput,       // a file read (its reader says what is wrong with a missing one)
  kOutput,      // a file written, or read and written: may be missing, else a regular file
  kFolder,      // a folder that must be there
  kNameOrFile,  // a name of the build list, or a file (the host decides which)
};

// What is wrong with a path of the command line, so far as can be told before it is used; ""
// when nothing is. The system is asked without exceptions: a name too long for it, a loop of
// links or a file where a folder should be is a message here, not an abort later.
std::string PathProblem(const std::string& text, PathUse use) {
  if (text.empty()) return "an empty path";
  struct stat info {};
  if (::stat(text.c_str(), &info) != 0) {
    const int error = errno;
    if (error == ENOENT) return use == PathUse::kFolder ? "it does not exist" : "";
    if (use == PathUse::kNameOrFile && error == ENOTDIR) return "";
    // A folder on the way that cannot be searched is a file that cannot be written, said (as
    // exit 1) where the output's folder is checked.
    if (use == PathUse::kOutput && error == EACCES) return "";
    if (error == ENOTDIR) return "a part of it that should be a folder is not one";
    return std::generic_category().message(error);
  }
  if (use == PathUse::kFolder && !S_ISDIR(info.st_mode))
    return "it is " + host::FileKindName(info.st_mode) + ", not a folder";
  // A folder or a FIFO as an output would be moved aside, or would hang the run.
  if (use == PathUse::kOutput && !S_ISREG(info.st_mode))
    return "it is " + host::FileKindName(info.st_mode) + ", not a regular file";
  return {};
}

// An output written as the run goes (the trace) that replaces its file only once complete: the
// lines go to a temporary file beside it, renamed over it at the end. A run whose writes fail
// keeps the old file and says why.
class StreamedOutput {
 public:
  ~StreamedOutput() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }

  bool Open(const std::filesystem::path& target, std::string& error) {
    target_ = target;
    temp_ = target;
    temp_ += ".tmp-" + std::to_string(::getpid()) + "-run";
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      error = "cannot be written: opening temporary file " + temp_.string() +
              " failed: " + std::generic_category().message(errno);
      temp_.clear();
      return false;
    }
    return true;
  }
  bool IsOpen() const { return fd_ >= 0; }

  void Write(std::string_view text) {
    if (fd_ < 0) return;
    if (failed_.empty()) buffer_.append(text);
    if (buffer_.size() >= kFlushBytes) Flush();
  }

  // Writes what is left, syncs and renames; false with the first failure since Open.
  bool Commit(std::string& error) {
    Flush();
    if (failed_.empty() && ::fsync(fd_) != 0)
      failed_ = "syncing temporary file " + temp_.string() + " failed: " + Errno();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && failed_.empty())
      failed_ = "closing temporary file " + temp_.string() + " failed: " + Errno();
    if (failed_.empty() && ::rename(temp_.c_str(), target_.c_str()) != 0)
      failed_ = "renaming " + temp_.string() + " over it failed: " + Errno();
    if (failed_.empty()) temp_.clear();
    error = failed_;
    return failed_.empty();
  }

 private:
  static constexpr size_t kFlushBytes = 64 * 1024;
  static std::string Errno() { return std::generic_category().message(errno); }

  void Flush() {
    size_t done = 0;
    while (failed_.empty() && done < buffer_.size()) {
      const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        failed_ = "writing temporary file " + temp_.string() +
                  " failed: " + (n < 0 ? Errno() : std::string("nothing was written"));
      else
        done += static_cast<size_t>(n);
    }
    buffer_.clear();
  }

  std::filesystem::path target_, temp_;
  int fd_ = -1;
  std::string buffer_;
  std::string failed_;
};

bool ParseArgs(const std::vector<std::string>& args, Options& o, std::string& error) {
  if (args.empty()) {
    error = "no command given";
    return false;
  }
  o.command = args[0];
  if (o.command == "--help" || o.command == "-h" || o.command == "help") {
    o.command = "help";
    return true;
  }
  if (o.command != "play" && o.command != "sim" && o.command != "screenshot" &&
      o.command != "edit") {
    error = "unknown command '" + o.command + "'";
    return false;
  }
  // Which commands take each option: p play, s sim, c screenshot, e edit.
  static const std::map<std::string, std::string> withValue = {
      {"--scene", "psc"},    {"--level", "psce"},  {"--settings", "psce"},   {"--analytics", "psc"},
      {"--content", "psce"}, {"--seconds", "pse"}, {"--seed", "sc"},         {"--dt", "sc"},
      {"--input", "sc"},     {"--trace", "psce"},  {"--dump-state", "psce"}, {"--max-seconds", "s"},
      {"--size", "psce"},    {"--at", "c"},        {"--out", "cse"}};
  static const std::map<std::string, std::string> flags = {
      {"--headless", "p"},    {"--hash", "s"},  {"--autoplay", "psc"},
      {"--fullscreen", "pe"}, {"--mute", "pe"}, {"--edit", "s"}};
  const char mine = o.command == "play"   ? 'p'
                    : o.command == "sim"  ? 's'
                    : o.command == "edit" ? 'e'
                                          : 'c';
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.command = "help";
      return true;
    }
    if (auto f = flags.find(a); f != flags.end() && f->second.find(mine) != std::string::npos) {
      if (o.flags.count(a)) {
        error = "option " + a + " given twice";
        return false;
      }
      o.flags.insert(a);
      continue;
    }
    auto it = withValue.find(a);
    if (it == withValue.end() || it->second.find(mine) == std::string::npos) {
      error = "unknown option '" + a + "' for " + o.command;
      return false;
    }
    if (i + 1 >= args.size()) {
      error = "option " + a + " needs a value";
      return false;
    }
    if (o.values.count(a)) {
      error = "option " + a + " given twice";
      return false;
    }
    o.values[a] = args[++i];
  }
  if (o.command == "screenshot" && (!o.values.count("--at") || !o.values.count("--out"))) {
    error = "screenshot needs --at SECONDS and --out FILE.png";
    return false;
  }
  if (o.values.count("--scene") && o.values.count("--level")) {
    error = "--scene and --level both name what to play; give one";
    return false;
  }
  if (o.command == "sim" && !o.flags.count("--edit") && o.values.count("--out")) {
    error = "--out is for the level an editing session saves (sim --edit)";
    return false;
  }
  if (o.command == "sim" && o.flags.count("--edit") && o.flags.count("--autoplay")) {
    error = "--autoplay plays a level; it has nothing to do in an editing session";
    return false;
  }
  return true;
}

bool Has(const Options& o, const char* k) {
  return o.values.count(k) != 0;
}

struct TempSettings {
  std::filesystem::path dir;
  ~TempSettings() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

int Run(const Options& o, std::ostream& out, std::ostream& err) {
  const bool sim = o.command == "sim";
  const bool shot = o.command == "screenshot";
  const bool editing = o.command == "edit" || (sim && o.Flag("--edit"));
  const bool window = (o.command == "play" && !o.Flag("--headless")) || o.command == "edit";

  // Numbers and sizes first: what they refuse needs no file.
  double seconds = -1, dt = 1.0 / 60.0, maxSeconds = 600, at = 0;
  auto number = [&](const char* flag, double& v, double lo, bool loIncluded, double hi) {
    if (!Has(o, flag)) return true;
    const std::string& text = o.values.at(flag);
    if (!ParseNumber(text, v) || v < lo || (v == lo && !loIncluded) || v > hi) {
      err << "runner: " << flag << " " << Shown(text) << ": expected a number "
          << (loIncluded ? "from " : "above ") << lo << (loIncluded ? " to " : " and at most ")
          << hi << "\n";
      return false;
    }
    return true;
  };
  if (!number("--seconds", seconds, 0, false, 1e7) || !number("--dt", dt, kMinDt, true, kMaxDt) ||
      !number("--max-seconds", maxSeconds, 0, false, 1e7) || !number("--at", at, 0, true, 1e7))
    return 2;
  // A fixed-step run counts its frames; past the limit the count would not even fit.
  auto frameCount = [&](const char* flag, double length) -> std::optional<long long> {
    const double frames = std::floor(length / dt + 1e-9);
    if (frames > static_cast<double>(kMaxFrames)) {
      err << "runner: " << flag << " " << length << " at --dt " << dt << " is " << frames
          << " frames, more than the " << kMaxFrames << " a run may take\n";
      return std::nullopt;
    }
    return static_cast<long long>(frames);
  };
  long long frames = 0;
  if (sim || shot) {
    const char* flag = shot ? "--at" : seconds > 0 ? "--seconds" : "--max-seconds";
    const auto n = frameCount(flag, shot ? at : seconds > 0 ? seconds : maxSeconds);
    if (!n) return 2;
    frames = *n;
  }
  int width = 0, height = 0;
  if (Has(o, "--size") && !ParseSize(o.values.at("--size"), width, height)) {
    err << "runner: --size " << Shown(o.values.at("--size"))
        << ": expected WIDTHxHEIGHT, each from 16 to 8192 pixels\n";
    return 2;
  }
  auto tooLarge = [&](long long w, long long h, const std::string& what) {
    if (w * h <= kMaxPicturePixels) return false;
    err << "runner: " << what << ": " << w * h << " pixels, more than the " << kMaxPicturePixels
        << " (4096x4096) a picture may have\n";
    return true;
  };
  if (window && width > 0 && tooLarge(width, height, "--size " + o.values.at("--size"))) return 2;
  unsigned long long seed = 1;
  if (Has(o, "--seed") &&
      !ParseDigits(o.values.at("--seed"), std::numeric_limits<unsigned long long>::max(), seed)) {
    err << "runner: --seed " << Shown(o.values.at("--seed"))
        << ": expected a whole number from 0 to " << std::numeric_limits<unsigned long long>::max()
        << "\n";
    return 2;
  }

  // Every path of the command line, before any is used.
  static const std::pair<const char*, PathUse> kPaths[] = {
      {"--scene", PathUse::kNameOrFile}, {"--content", PathUse::kFolder},
      {"--level", PathUse::kInput},      {"--input", PathUse::kInput},
      {"--settings", PathUse::kOutput},  {"--analytics", PathUse::kOutput},
      {"--trace", PathUse::kOutput},     {"--dump-state", PathUse::kOutput},
      {"--out", PathUse::kOutput}};
  for (const auto& [flag, use] : kPaths) {
    if (!Has(o, flag)) continue;
    const std::string& path = o.values.at(flag);
    if (const std::string problem = PathProblem(path, use); !problem.empty()) {
      err << "runner: " << flag << " " << Shown(path) << ": " << problem << "\n";
      return 2;
    }
  }
  // An output that cannot be written is said before the run, not after it (and before any
  // renderer starts). The editor's --out is not among them: saving makes its folder.
  for (const char* flag : {"--trace", "--dump-state", "--analytics", "--out"}) {
    if (!Has(o, flag) || (std::string_view(flag) == "--out" && !shot)) continue;
    const std::filesystem::path file = o.values.at(flag);
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec) || ::access(folder.c_str(), W_OK | X_OK) != 0) {
      err << "runner: " << flag << " " << Shown(file.string()) << ": cannot be written (its folder "
          << Shown(folder.string()) << " is missing or read-only)\n";
      return 1;
    }
  }

  host::HostConfig config;
  config.contentDir = Has(o, "--content") ? o.values.at("--content") : RUNNER_CONTENT_DIR;
  if (Has(o, "--scene")) config.startScene = o.values.at("--scene");
  config.seed = seed;
  if (width > 0) {
    config.screenWidth = width;
    config.screenHeight = height;
  }

  // A level file to play, or (editing) to continue; refused here, before anything starts, if it
  // is not one.
  std::optional<host::LevelLayout> continued;
  std::filesystem::path levelFile;
  if (Has(o, "--level")) {
    levelFile = o.values.at("--level");
    const std::string shown = Shown(levelFile.string());
    // Read as every level file is: without blocking on a FIFO, and up to a level's size.
    const host::ReadResult read =
        host::ReadWholeFile(levelFile, static_cast<size_t>(host::LevelLimits::kMaxFileBytes));
    host::Json doc;
    std::string error;
    if (!read.ok) {
      err << "runner: --level " << shown << ": " << (read.missing ? "no such file" : read.reason)
          << "\n";
      return 2;
    }
    if (!host::ParseJson(read.bytes, doc, error)) {
      err << "runner: --level " << shown << ": " << error << "\n";
      return 2;
    }
    if (!host::IsLevelDocument(doc)) {
      err << "runner: --level " << shown
          << ": not a level file (its \"kind\" is not \"level\"; a scene goes with --scene)\n";
      return 2;
    }
    host::LevelLayout layout;
    const host::ContentRoot content(config.contentDir);
    if (!host::ParseLevel(doc, levelFile.string(), layout, error, &content)) {
      err << "runner: " << error << "\n";
      return 2;
    }
    if (editing) {
      continued = std::move(layout);
    } else {
      std::error_code ec;
      const std::filesystem::path absolute = std::filesystem::absolute(levelFile, ec);
      if (ec) {
        err << "runner: --level " << shown << ": " << ec.message() << "\n";
        return 2;
      }
      config.startScene = absolute.string();
    }
  }
  std::filesystem::path saveTo;
  if (editing) {
    config.startScene =
        (std::filesystem::path(config.contentDir) / "scenes" / "Editor.json").string();
    config.screenWidth = width > 0 ? width : host::kEditorScreen.width;
    config.screenHeight = width > 0 ? height : host::kEditorScreen.height;
    if (Has(o, "--out")) {
      saveTo = o.values.at("--out");
    } else {
      // The default folder comes from the environment (XDG_DATA_HOME, HOME, else TMPDIR).
      try {
        saveTo = DefaultLevelFile(DefaultLevelsDir(), levelFile);
      } catch (const std::filesystem::filesystem_error& e) {
        const char* tmpdir = std::getenv("TMPDIR");
        err << "runner: no folder to save the level in ("
            << (e.path1().empty() ? "TMPDIR " + Shown(tmpdir ? tmpdir : "")
                                  : Shown(e.path1().string()))
            << ": " << e.code().message() << "); give --out FILE\n";
        return 2;
      }
    }
  }
  if (Has(o, "--analytics")) config.analyticsFile = o.values.at("--analytics");

  TempSettings temp;
  if (Has(o, "--settings")) {
    config.settingsFile = o.values.at("--settings");
  } else if (sim || shot) {
    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec) {
      const char* tmpdir = std::getenv("TMPDIR");
      err << "runner: no folder for the run's own settings file (TMPDIR "
          << Shown(tmpdir ? tmpdir : "") << ": " << ec.message() << "); give --settings FILE\n";
      return 2;
    }
    temp.dir = tmp / ("runner-sim-" + std::to_string(::getpid()) + "-" +
                      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    config.settingsFile = temp.dir / "settings.json";
  }

  host::InputTimeline timeline;
  bool haveTimeline = false;
  if (Has(o, "--input")) {
    std::string error;
    if (!host::InputTimeline::Load(o.values.at("--input"), timeline, error)) {
      err << "runner: " << error << "\n";
      return 2;
    }
    if (width > 0 && (width != timeline.ScreenWidth() || height != timeline.ScreenHeight())) {
      err << "runner: --size " << o.values.at("--size") << " differs from the screen of "
          << Shown(o.values.at("--input")) << " (" << timeline.ScreenWidth() << "x"
          << timeline.ScreenHeight() << "), whose pointer positions are in its pixels\n";
      return 2;
    }
    config.screenWidth = timeline.ScreenWidth();
    config.screenHeight = timeline.ScreenHeight();
    haveTimeline = true;
  }
  const std::string sizeName = Has(o, "--size") ? "--size " + o.values.at("--size")
                               : haveTimeline
                                   ? "the screen of --input " + Shown(o.values.at("--input"))
                                   : "the default size " + std::to_string(config.screenWidth) +
                                         "x" + std::to_string(config.screenHeight);
  if (shot && tooLarge(config.screenWidth, config.screenHeight, sizeName)) return 2;

  StreamedOutput trace;
  if (Has(o, "--trace")) {
    std::string error;
    if (!trace.Open(o.values.at("--trace"), error)) {
      err << "runner: --trace " << Shown(o.values.at("--trace")) << ": " << error << "\n";
      return 1;
    }
  }

  game::RegisterBehaviours();
  host::Host h(config);
  if (editing) {
    h.GetLevelSession().saveTo = saveTo;
    h.GetLevelSession().continueFrom = std::move(continued);
  }
  h.GetLog().SetDebugOut([&out](const std::string& line) { out << line << std::endl; });
  h.GetLog().SetWarningOut(
      [&err](const std::string& line) { err << "warning: " << line << std::endl; });
  if (trace.IsOpen())
    h.GetTrace().SetSink([&trace](const std::string& line) {
      trace.Write(line);
      trace.Write("\n");
    });
  if (haveTimeline) h.SetTimeline(&timeline);

  std::string error;
  if (!h.Start(error)) {
    err << "runner: " << error << "\n";
    return 2;
  }
  if (!game::CheckBuildList(h.GetSceneManager().List(), error)) {
    err << "runner: content/" << config.buildList << ": " << error << "\n";
    return 2;
  }

  std::unique_ptr<EditSession> editSession;
  if (editing) {
    editSession = std::make_unique<EditSession>(h, config.startScene, out, err);
    h.SetAfterInput([&editSession] { editSession->AfterInput(); });
    out << "editing; Save writes " << saveTo.string() << std::endl;
  }

  std::unique_ptr<Autoplay> autoplay;
  if (o.Flag("--autoplay")) autoplay = std::make_unique<Autoplay>(h);
  auto beforeFrame = [&] {
    if (autoplay) autoplay->BeforeFrame();
  };

  int code = 0;
  if (sim) {
    bool ended = false;
    for (long long f = 0; f < frames; ++f) {
      beforeFrame();
      h.RunFrame(dt);
      if (seconds <= 0 && editing) {
        const host::LevelSession& session = h.GetLevelSession();
        if ((session.HasSaved() || !session.LastError().empty()) &&
            (!haveTimeline || timeline.Finished())) {
          ended = true;
          break;
        }
      } else if (seconds <= 0) {
        game::GameManager* gm = game::GameManager::gm.Get();
        if (gm && gm->Settled() && (!haveTimeline || timeline.Finished())) {
          ended = true;
          break;
        }
      }
    }
    if (seconds <= 0 && !ended) {
      err << "runner: " << (editing ? "the editing session did not save" : "the level did not end")
          << " within " << maxSeconds << " s\n";
      code = 1;
    }
  } else if (shot) {
#ifdef RUNNER_HAS_WINDOW
    ScreenshotOptions so;
    so.width = config.screenWidth;
    so.height = config.screenHeight;
    so.sizeName = sizeName;
    so.contentDir = config.contentDir;
    so.out = o.values.at("--out");
    // The same fixed steps as sim, so a screenshot shows what a sim run's state says.
    so.runUntilShot = [&] {
      for (long long f = 0; f < frames; ++f) {
        beforeFrame();
        h.RunFrame(dt);
      }
    };
    WindowBackends backends = ShippedBackends(h.GetInput(), h.GetTrace());
    code = RenderScreenshot(h, backends, so, out, err);
#else
    err << "runner: this build has no renderer (configured with RUNNER_WINDOW=OFF)\n";
    code = 1;
#endif
  } else {
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
#ifdef RUNNER_HAS_WINDOW
    if (window) {
      WindowPlayOptions wo;
      if (editing) {
        wo.width = host::kEditorScreen.width;
        wo.height = host::kEditorScreen.height;
        wo.title = "Runner level editor";
        wo.noWindowHint = "for a scripted session with no display, use runner sim --edit";
      }
      if (width > 0) {
        wo.width = width;
        wo.height = height;
      }
      wo.sizeName = Has(o, "--size") ? "--size " + o.values.at("--size")
                                     : "the default size " + std::to_string(wo.width) + "x" +
                                           std::to_string(wo.height);
      wo.fullscreen = o.Flag("--fullscreen");
      wo.mute = o.Flag("--mute");
      wo.seconds = seconds;
      wo.contentDir = config.contentDir;
      wo.beforeFrame = beforeFrame;
      wo.stopRequested = [] { return interrupted.load(); };
      WindowBackends backends = ShippedBackends(h.GetInput(), h.GetTrace());
      code = PlayInWindow(h, backends, wo, out, err);
    }
#else
    if (window) err << "runner: this build has no window (configured with RUNNER_WINDOW=OFF)\n";
#endif
    auto next = std::chrono::steady_clock::now();
    while (!window && !interrupted && (seconds <= 0 || h.Clock().now < seconds)) {
      int fps = h.GetApplication().TargetFrameRate();
      double frame = 1.0 / (fps > 0 ? fps : 60);
      beforeFrame();
      h.RunFrame(frame);
      next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(frame));
      std::this_thread::sleep_until(next);
    }
  }
  // Refused before it ran (a shader, the font, a size): the outputs of earlier runs stay.
  if (code == 2) return code;

  if (Has(o, "--dump-state")) {
    // One object a line: readable, and a diff shows which objects changed.
    host::Json state = h.DumpState();
    std::string dump = "{\"scene\": " + state["scene"].dump() +
                       ", \"index\": " + state["index"].dump() +
                       ", \"time\": " + state["time"].dump() + ", \"objects\": [";
    const host::Json& objects = state["objects"];
    for (size_t i = 0; i < objects.size(); ++i) {
      dump += i ? ",\n  " : "\n  ";
      dump += objects[i].dump();
    }
    dump += "\n]}\n";
    const host::WriteResult written = host::WriteFileAtomically(o.values.at("--dump-state"), dump);
    if (!written.ok) {
      err << "runner: --dump-state: " << written.error
          << " (a file already there is kept as it was)\n";
      code = code ? code : 1;
    }
  }
  if (editing) {
    const host::LevelSession& session = h.GetLevelSession();
    if (session.HasSaved()) {
      out << "level saved to " << session.LastSaved().string() << "\n";
    } else if (!session.LastError().empty()) {
      err << "runner: the level was not saved: " << session.LastError() << "\n";
      code = code ? code : 1;
    }
  }
  if (o.Flag("--hash")) {
    std::ostringstream s;
    s << std::hex << std::setw(16) << std::setfill('0') << h.StateHash();
    out << "hash " << s.str() << "\n";
  }
  if (trace.IsOpen()) {
    h.GetTrace().SetSink(nullptr);
    if (!trace.Commit(error)) {
      err << "runner: --trace " << Shown(o.values.at("--trace")) << ": cannot be written: " << error
          << " (a file already there is kept as it was)\n";
      code = code ? code : 1;
    }
  }
  return code;
}

}  // namespace

int RunnerMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options o;
  std::string error;
  if (!ParseArgs(args, o, error)) {
    err << "runner: " << error << "\n\n" << kHelp;
    return 2;
  }
  if (o.command == "help") {
    out << kHelp;
    return 0;
  }
  // The last line of defence: a path the checks above did not foresee (a folder the system
  // refuses, a name too long for it) is an error with its reason, not an abort.
  try {
    return Run(o, out, err);
  } catch (const std::filesystem::filesystem_error& e) {
    err << "runner: ";
    if (!e.path1().empty()) err << Shown(e.path1().string()) << ": ";
    err << e.code().message() << " (" << Shown(e.what()) << ")\n";
    return 1;
  } catch (const std::bad_alloc&) {
    err << "runner: out of memory\n";
    return 1;
  }
}

}  // namespace runner
