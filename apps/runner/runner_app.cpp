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
#include <ostream>
#include <sstream>
#include <thread>

#include "game/flow/game_manager.h"
#include "game/flow/level_counter.h"
#include "game/register.h"
#include "platform/host/host.h"

#ifndef RUNNER_CONTENT_DIR
#define RUNNER_CONTENT_DIR "content"
#endif

namespace runner {

namespace {

const char* kHelp = R"(runner: a one-finger runner game

usage:
  runner play [--headless] [options]    start the game from the boot scene
  runner sim [options]                  run with no display at a fixed time step
  runner --help                         this text

options of play and sim:
  --scene NAME|FILE    start from this scene of the build list, or this scene file
  --settings FILE      the settings file (play: $XDG_CONFIG_HOME/runner/settings.json;
                       sim: a fresh file of its own, removed at the end)
  --analytics FILE     append analytics reports to FILE as JSON Lines (default: off)
  --content DIR        the content folder (default: the source tree's content/)
  --seconds S          stop after S seconds (play: run until interrupted)

options of play:
  --headless           no window (the only mode until the window backend lands)

options of sim:
  --seed N             seed of the random source (default 1)
  --dt S               fixed frame time in seconds (default 1/60)
  --input FILE         a JSON timeline of pointer, key, scroll and call events
  --trace FILE         write the trace (JSON Lines) to FILE
  --dump-state FILE    write every object's state at the end to FILE
  --hash               print a hash of the final state
  --max-seconds S      without --seconds, give up after S seconds (default 600)

Without --seconds, sim runs until the level's outcome is on screen and the input timeline
has no events left. See docs/sim-formats.md for the formats.
)";

std::atomic<bool> interrupted{false};
extern "C" void OnInterrupt(int) {
  interrupted = true;
}

struct Options {
  std::string command;
  std::map<std::string, std::string> values;
  bool headless = false;
  bool hash = false;
};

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
  if (o.command != "play" && o.command != "sim") {
    error = "unknown command '" + o.command + "'";
    return false;
  }
  static const std::map<std::string, std::string> withValue = {
      {"--scene", "both"},     {"--settings", "both"},  {"--analytics", "both"},
      {"--content", "both"},   {"--seconds", "both"},   {"--seed", "sim"},
      {"--dt", "sim"},         {"--input", "sim"},      {"--trace", "sim"},
      {"--dump-state", "sim"}, {"--max-seconds", "sim"}};
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.command = "help";
      return true;
    }
    if (a == "--headless" && o.command == "play") {
      o.headless = true;
      continue;
    }
    if (a == "--hash" && o.command == "sim") {
      o.hash = true;
      continue;
    }
    auto it = withValue.find(a);
    if (it == withValue.end() || (it->second == "sim" && o.command != "sim")) {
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
  host::HostConfig config;
  config.contentDir = Has(o, "--content") ? o.values.at("--content") : RUNNER_CONTENT_DIR;
  if (Has(o, "--scene")) config.startScene = o.values.at("--scene");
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
  if (!number("--seconds", seconds, 0, 1e7) || !number("--dt", dt, 0, 1) ||
      !number("--max-seconds", maxSeconds, 0, 1e7))
    return 2;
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
  } else if (sim) {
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

  game::RegisterBehaviours();
  host::Host h(config);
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

  int code = 0;
  if (sim) {
    const double limit = seconds > 0 ? seconds : maxSeconds;
    const long long frames = static_cast<long long>(std::floor(limit / dt + 1e-9));
    bool ended = false;
    for (long long f = 0; f < frames; ++f) {
      h.RunFrame(dt);
      if (seconds <= 0) {
        game::GameManager* gm = game::GameManager::gm.Get();
        if (gm && gm->Settled() && (!haveTimeline || timeline.Finished())) {
          ended = true;
          break;
        }
      }
    }
    if (seconds <= 0 && !ended) {
      err << "runner: the level did not end within " << maxSeconds << " s\n";
      code = 1;
    }
  } else {
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    if (!o.headless) err << "runner: no window backend yet; running headless\n";
    auto next = std::chrono::steady_clock::now();
    while (!interrupted && (seconds <= 0 || h.Clock().now < seconds)) {
      int fps = h.GetApplication().TargetFrameRate();
      double frame = 1.0 / (fps > 0 ? fps : 60);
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
  if (o.hash) {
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
