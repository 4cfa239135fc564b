#include "apps/runner/options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <ostream>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/io/atomic_file.h"

namespace runner {

const char* const kHelp = R"(runner: a one-finger runner game with a level editor

usage:
  runner play [--headless] [options]    start the game from the boot scene, in a window
  runner sim [options]                  run with no display at a fixed time step
  runner screenshot --at S --out FILE.png [options]
                                        run like sim for S seconds, then render what a window
                                        would show into a PNG (no display needed)
  runner edit [--level FILE] [--out FILE] [--size WxH]
                                        the level editor, in a window: lay a road, place items,
                                        save; F5 saves and plays the level, F5 again edits it
  runner check [--content DIR]          read every scene of the build list and say whether
                                        all are valid (the other commands read a scene only
                                        when it is loaded)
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

namespace {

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

}  // namespace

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

namespace {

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
    return "it is " + platform::FileKindName(info.st_mode) + ", not a folder";
  // A folder or a FIFO as an output would be moved aside, or would hang the run.
  if (use == PathUse::kOutput && !S_ISREG(info.st_mode))
    return "it is " + platform::FileKindName(info.st_mode) + ", not a regular file";
  return {};
}

}  // namespace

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
      o.command != "edit" && o.command != "check") {
    error = "unknown command '" + o.command + "'";
    return false;
  }
  // Which commands take each option: p play, s sim, c screenshot, e edit, k check.
  static const std::map<std::string, std::string> withValue = {
      {"--scene", "psc"},       {"--level", "psce"},
      {"--settings", "psce"},   {"--analytics", "psc"},
      {"--content", "pscek"},   {"--seconds", "pse"},
      {"--seed", "sc"},         {"--dt", "sc"},
      {"--input", "sc"},        {"--trace", "psce"},
      {"--dump-state", "psce"}, {"--max-seconds", "s"},
      {"--size", "psce"},       {"--at", "c"},
      {"--out", "cse"}};
  static const std::map<std::string, std::string> flags = {
      {"--headless", "p"},    {"--hash", "s"},  {"--autoplay", "psc"},
      {"--fullscreen", "pe"}, {"--mute", "pe"}, {"--edit", "s"}};
  const char mine = o.command == "play"    ? 'p'
                    : o.command == "sim"   ? 's'
                    : o.command == "edit"  ? 'e'
                    : o.command == "check" ? 'k'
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

bool TooLarge(long long w, long long h, const std::string& what, std::ostream& err) {
  if (w * h <= kMaxPicturePixels) return false;
  err << "runner: " << what << ": " << w * h << " pixels, more than the " << kMaxPicturePixels
      << " (4096x4096) a picture may have\n";
  return true;
}

namespace {

// The numbers and the size; 0, else 2 with the reason said.
int ReadNumbers(const Options& o, RunNumbers& n, std::ostream& err) {
  const bool sim = o.command == "sim";
  const bool shot = o.command == "screenshot";
  const bool window = (o.command == "play" && !o.Flag("--headless")) || o.command == "edit";
  // Numbers and sizes first: what they refuse needs no file.
  double& seconds = n.seconds;
  double& dt = n.dt;
  double& maxSeconds = n.maxSeconds;
  double& at = n.at;
  auto number = [&](const char* flag, double& v, double lo, bool loIncluded, double hi) {
    if (!o.Has(flag)) return true;
    const std::string& text = o.Value(flag);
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
  if (sim || shot) {
    const char* flag = shot ? "--at" : seconds > 0 ? "--seconds" : "--max-seconds";
    const auto frames = frameCount(flag, shot ? at : seconds > 0 ? seconds : maxSeconds);
    if (!frames) return 2;
    n.frames = *frames;
  }
  if (o.Has("--size") && !ParseSize(o.Value("--size"), n.width, n.height)) {
    err << "runner: --size " << Shown(o.Value("--size"))
        << ": expected WIDTHxHEIGHT, each from 16 to 8192 pixels\n";
    return 2;
  }
  if (window && n.width > 0 && TooLarge(n.width, n.height, "--size " + o.Value("--size"), err))
    return 2;
  if (o.Has("--seed") &&
      !ParseDigits(o.Value("--seed"), std::numeric_limits<unsigned long long>::max(), n.seed)) {
    err << "runner: --seed " << Shown(o.Value("--seed")) << ": expected a whole number from 0 to "
        << std::numeric_limits<unsigned long long>::max() << "\n";
    return 2;
  }
  return 0;
}

int CheckPaths(const Options& o, std::ostream& err) {
  // Every path of the command line, before any is used.
  static const std::pair<const char*, PathUse> kPaths[] = {
      {"--scene", PathUse::kNameOrFile}, {"--content", PathUse::kFolder},
      {"--level", PathUse::kInput},      {"--input", PathUse::kInput},
      {"--settings", PathUse::kOutput},  {"--analytics", PathUse::kOutput},
      {"--trace", PathUse::kOutput},     {"--dump-state", PathUse::kOutput},
      {"--out", PathUse::kOutput}};
  for (const auto& [flag, use] : kPaths) {
    if (!o.Has(flag)) continue;
    const std::string& path = o.Value(flag);
    if (const std::string problem = PathProblem(path, use); !problem.empty()) {
      err << "runner: " << flag << " " << Shown(path) << ": " << problem << "\n";
      return 2;
    }
  }
  // An output that cannot be written is said before the run, not after it (and before any
  // renderer starts). The editor's --out is not among them: saving makes its folder.
  for (const char* flag : {"--trace", "--dump-state", "--analytics", "--out"}) {
    if (!o.Has(flag) || (std::string_view(flag) == "--out" && o.command != "screenshot")) continue;
    const std::filesystem::path file = o.Value(flag);
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec) || ::access(folder.c_str(), W_OK | X_OK) != 0) {
      err << "runner: " << flag << " " << Shown(file.string()) << ": cannot be written (its folder "
          << Shown(folder.string()) << " is missing or read-only)\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace

int ReadNumbersAndPaths(const Options& o, RunNumbers& n, std::ostream& err) {
  if (const int code = ReadNumbers(o, n, err); code != 0) return code;
  return CheckPaths(o, err);
}

}  // namespace runner
