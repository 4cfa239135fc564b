#include "apps/runner/runner_app.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <thread>

#include "apps/runner/autoplay.h"
#include "apps/runner/edit_session.h"
#include "game/editor/level_file.h"
#include "game/editor/level_scene.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_counter.h"
#include "game/register.h"
#include "platform/host/host.h"
#include "platform/io/atomic_file.h"
#ifdef RUNNER_HAS_WINDOW
#include "apps/runner/window_app.h"
#endif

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
  --size WxH           the window's size in pixels (default 540x960, portrait)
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
  --dt S               fixed frame time in seconds (default 1/60)
  --input FILE         a JSON timeline of pointer, key, scroll and call events
  --hash               print a hash of the final state (sim)
  --max-seconds S      without --seconds, give up after S seconds (sim; default 600)
  --size WxH           the screen in pixels (default 540x960, or the input file's screen)
  --edit               a scripted editing session in the editor's design scene (sim); it ends
                       once the timeline is done and the level is saved
  --at S               the moment of the screenshot, in seconds (screenshot)
  --out FILE.png       where the screenshot goes (screenshot)

Without --seconds, sim runs until the level's outcome is on screen and the input timeline
has no events left. See docs/sim-formats.md, docs/editor.md and docs/level-format.md.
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

// "WxH", each from 16 to 8192 pixels.
bool ParseSize(const std::string& text, int& w, int& h) {
  unsigned a = 0, b = 0;
  char x = 0, rest = 0;
  if (std::sscanf(text.c_str(), "%u%c%u%c", &a, &x, &b, &rest) != 3 || (x != 'x' && x != 'X'))
    return false;
  if (a < 16 || b < 16 || a > 8192 || b > 8192) return false;
  w = static_cast<int>(a);
  h = static_cast<int>(b);
  return true;
}

bool ParseNumber(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && std::isfinite(out);
}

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
  host::HostConfig config;
  config.contentDir = Has(o, "--content") ? o.values.at("--content") : RUNNER_CONTENT_DIR;
  if (Has(o, "--scene")) config.startScene = o.values.at("--scene");

  // A level file to play, or (editing) to continue; refused here, before anything starts, if it
  // is not one.
  std::optional<game::LevelLayout> continued;
  std::filesystem::path levelFile;
  if (Has(o, "--level")) {
    levelFile = o.values.at("--level");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(levelFile, ec)) {
      err << "runner: --level " << levelFile.string() << ": no such file\n";
      return 2;
    }
    const host::ReadResult read = host::ReadWholeFile(levelFile);
    host::Json doc;
    std::string error;
    if (!read.ok || !host::ParseJson(read.bytes, doc, error)) {
      err << "runner: --level " << levelFile.string() << ": " << (read.ok ? error : read.error)
          << "\n";
      return 2;
    }
    if (!game::IsLevelDocument(doc)) {
      err << "runner: --level " << levelFile.string()
          << ": not a level file (its \"kind\" is not \"level\"; a scene goes with --scene)\n";
      return 2;
    }
    game::LevelLayout layout;
    const host::ContentRoot content(config.contentDir);
    if (!game::ParseLevel(doc, levelFile.string(), layout, error, &content)) {
      err << "runner: " << error << "\n";
      return 2;
    }
    if (editing)
      continued = std::move(layout);
    else
      config.startScene = std::filesystem::absolute(levelFile).string();
  }
  std::filesystem::path saveTo;
  if (editing) {
    config.startScene =
        (std::filesystem::path(config.contentDir) / "scenes" / "Editor.json").string();
    config.screenWidth = 1280;  // a designer's desk, not a phone
    config.screenHeight = 720;
    saveTo = Has(o, "--out") ? std::filesystem::path(o.values.at("--out"))
                             : DefaultLevelFile(DefaultLevelsDir(), levelFile);
  }
  if (Has(o, "--analytics")) config.analyticsFile = o.values.at("--analytics");

  double seconds = -1, dt = 1.0 / 60.0, maxSeconds = 600;
  auto number = [&](const char* flag, double& v, double lo, double hi) {
    if (!Has(o, flag)) return true;
    const std::string& text = o.values.at(flag);
    if (!ParseNumber(text, v) || v <= lo || v > hi) {
      err << "runner: " << flag << " " << text << ": expected a number above " << lo
          << " and at most " << hi << "\n";
      return false;
    }
    return true;
  };
  double at = 0;
  if (!number("--seconds", seconds, 0, 1e7) || !number("--dt", dt, 0, 1) ||
      !number("--max-seconds", maxSeconds, 0, 1e7) || !number("--at", at, -1e-9, 1e7))
    return 2;
  int width = 0, height = 0;
  if (Has(o, "--size") && !ParseSize(o.values.at("--size"), width, height)) {
    err << "runner: --size " << o.values.at("--size")
        << ": expected WIDTHxHEIGHT, each from 16 to 8192 pixels\n";
    return 2;
  }
  if (width > 0) {
    config.screenWidth = width;
    config.screenHeight = height;
  }
  if (Has(o, "--seed")) {
    const std::string& s = o.values.at("--seed");
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(s.c_str(), &end, 10);
    if (s.empty() || s[0] == '-' || *end != '\0' || errno == ERANGE) {
      err << "runner: --seed " << s << ": expected a whole number 0 or more\n";
      return 2;
    }
    config.seed = v;
  }

  TempSettings temp;
  if (Has(o, "--settings")) {
    config.settingsFile = o.values.at("--settings");
  } else if (sim || shot) {
    temp.dir = std::filesystem::temp_directory_path() /
               ("runner-sim-" + std::to_string(::getpid()) + "-" +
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
          << o.values.at("--input") << " (" << timeline.ScreenWidth() << "x"
          << timeline.ScreenHeight() << "), whose pointer positions are in its pixels\n";
      return 2;
    }
    config.screenWidth = timeline.ScreenWidth();
    config.screenHeight = timeline.ScreenHeight();
    haveTimeline = true;
  }

  std::ofstream trace;
  if (Has(o, "--trace")) {
    trace.open(o.values.at("--trace"), std::ios::binary | std::ios::trunc);
    if (!trace) {
      err << "runner: --trace " << o.values.at("--trace") << ": cannot be written\n";
      return 2;
    }
  }

  // A picture that cannot be written is said before the run, not after it (and before any
  // renderer starts).
  if (shot) {
    const std::filesystem::path png = o.values.at("--out");
    const std::filesystem::path folder = png.has_parent_path() ? png.parent_path() : ".";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec) || ::access(folder.c_str(), W_OK) != 0) {
      err << "runner: --out " << png.string() << ": cannot be written (its folder "
          << folder.string() << " is missing or read-only)\n";
      return 1;
    }
  }

  game::RegisterBehaviours();
  config.documentKinds = {game::LevelDocumentKind()};
  // Before the host, so it outlives the scene's behaviours.
  game::LevelSession levelSession;
  host::Host h(config);
  h.GetServices().Provide(&levelSession);
  if (editing) {
    levelSession.saveTo = saveTo;
    levelSession.continueFrom = std::move(continued);
  }
  h.GetLog().SetDebugOut([&out](const std::string& line) { out << line << std::endl; });
  h.GetLog().SetWarningOut(
      [&err](const std::string& line) { err << "warning: " << line << std::endl; });
  if (trace.is_open())
    h.GetTrace().SetSink([&trace](const std::string& line) { trace << line << '\n'; });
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
    const double limit = seconds > 0 ? seconds : maxSeconds;
    const long long frames = static_cast<long long>(std::floor(limit / dt + 1e-9));
    bool ended = false;
    for (long long f = 0; f < frames; ++f) {
      beforeFrame();
      h.RunFrame(dt);
      if (seconds <= 0 && editing) {
        const game::LevelSession& session = levelSession;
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
    // The same fixed steps as sim, so a screenshot shows what a sim run's state says.
    const long long frames = static_cast<long long>(std::floor(at / dt + 1e-9));
    for (long long f = 0; f < frames; ++f) {
      beforeFrame();
      h.RunFrame(dt);
    }
#ifdef RUNNER_HAS_WINDOW
    ScreenshotOptions so;
    so.width = config.screenWidth;
    so.height = config.screenHeight;
    so.contentDir = config.contentDir;
    so.out = o.values.at("--out");
    code = RenderScreenshot(h, so, out, err);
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
        // A designer's desk, not a phone.
        wo.width = 1280;
        wo.height = 720;
        wo.title = "Runner level editor";
        wo.noWindowHint = "for a scripted session with no display, use runner sim --edit";
      }
      if (width > 0) {
        wo.width = width;
        wo.height = height;
      }
      wo.fullscreen = o.Flag("--fullscreen");
      wo.mute = o.Flag("--mute");
      wo.seconds = seconds;
      wo.contentDir = config.contentDir;
      wo.beforeFrame = beforeFrame;
      wo.stopRequested = [] { return interrupted.load(); };
      code = PlayInWindow(h, wo, out, err);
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

  if (Has(o, "--dump-state")) {
    std::ofstream dump(o.values.at("--dump-state"), std::ios::binary | std::ios::trunc);
    // One object a line: readable, and a diff shows which objects changed.
    host::Json state = h.DumpState();
    dump << "{\"scene\": " << state["scene"].dump() << ", \"index\": " << state["index"].dump()
         << ", \"time\": " << state["time"].dump() << ", \"objects\": [";
    const host::Json& objects = state["objects"];
    for (size_t i = 0; i < objects.size(); ++i)
      dump << (i ? ",\n  " : "\n  ") << objects[i].dump();
    dump << "\n]}\n";
    if (!dump) {
      err << "runner: --dump-state " << o.values.at("--dump-state") << ": cannot be written\n";
      code = code ? code : 1;
    }
  }
  if (editing) {
    const game::LevelSession& session = levelSession;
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
  if (trace.is_open()) {
    trace.flush();
    if (!trace) {
      err << "runner: --trace: write failed\n";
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
  return Run(o, out, err);
}

}  // namespace runner
