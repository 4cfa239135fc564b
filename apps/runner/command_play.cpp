// `runner play`: the game from the boot scene (or the one asked for) in a window with sound, or
// with --headless on no display at all, printing its log, until it is closed or stopped.
#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "apps/runner/commands.h"
#include "apps/runner/game_run.h"
#include "apps/runner/window_app.h"

namespace runner {
namespace {

// Headless: frames at the game's target rate in real time, until stopped or `seconds` of it.
void PlayHeadless(GameRun& run, double seconds) {
  platform::Host& h = run.GetHost();
  auto next = std::chrono::steady_clock::now();
  while (!Interrupted() && (seconds <= 0 || h.Clock().now < seconds)) {
    int fps = h.GetApplication().TargetFrameRate();
    double frame = 1.0 / (fps > 0 ? fps : 60);
    run.BeforeFrame();
    h.RunFrame(frame);
    next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(frame));
    std::this_thread::sleep_until(next);
  }
}

}  // namespace

#ifdef RUNNER_HAS_WINDOW
int PlayWindowed(GameRun& run, const Options& o, const RunNumbers& n, WindowPlayOptions wo,
                 std::ostream& out, std::ostream& err) {
  wo.sizeName = o.Has("--size") ? "--size " + o.Value("--size")
                                : "the default size " + std::to_string(wo.width) + "x" +
                                      std::to_string(wo.height);
  wo.fullscreen = o.Flag("--fullscreen");
  wo.mute = o.Flag("--mute");
  wo.seconds = n.seconds;
  wo.contentDir = run.Config().contentDir;
  wo.beforeFrame = [&run] { run.BeforeFrame(); };
  if (!wo.stopRequested) wo.stopRequested = [] { return Interrupted(); };
  WindowBackends backends = ShippedBackends(run.GetHost().GetInput(), run.GetHost().GetTrace());
  return PlayInWindow(run.GetHost(), backends, wo, out, err);
}
#endif

int RunPlay(const Options& o, std::ostream& out, std::ostream& err) {
  RunNumbers n;
  if (const int code = ReadNumbersAndPaths(o, n, err); code != 0) return code;
  GameRun run(o, n, out, err);
  if (const int code = run.Start(); code != 0) return code;
  StopOnInterrupt();
  if (o.Flag("--headless")) {
    PlayHeadless(run, n.seconds);
    return run.Finish(0);
  }
  int code = 0;
#ifdef RUNNER_HAS_WINDOW
  WindowPlayOptions wo;
  if (n.width > 0) {
    wo.width = n.width;
    wo.height = n.height;
  }
  code = PlayWindowed(run, o, n, wo, out, err);
#else
  err << "runner: this build has no window (configured with RUNNER_WINDOW=OFF)\n";
#endif
  return run.Finish(code);
}

}  // namespace runner
