// `runner screenshot`: the same fixed steps as sim up to --at, then what a window would show,
// drawn offscreen into a PNG.
#include <ostream>

#include "apps/runner/commands.h"
#include "apps/runner/game_run.h"
#include "apps/runner/window_app.h"

namespace runner {

int RunScreenshot(const Options& o, std::ostream& out, std::ostream& err) {
  RunNumbers n;
  if (const int code = ReadNumbersAndPaths(o, n, err); code != 0) return code;
  GameRun run(o, n, out, err);
  if (const int code = run.Start(); code != 0) return code;
  int code = 0;
#ifdef RUNNER_HAS_WINDOW
  platform::Host& h = run.GetHost();
  ScreenshotOptions so;
  so.width = run.Config().screenWidth;
  so.height = run.Config().screenHeight;
  so.sizeName = run.SizeName();
  so.contentDir = run.Config().contentDir;
  so.out = o.Value("--out");
  // The same fixed steps as sim, so a screenshot shows what a sim run's state says.
  so.runUntilShot = [&] {
    for (long long f = 0; f < n.frames; ++f) {
      run.BeforeFrame();
      h.RunFrame(n.dt);
    }
  };
  {
    WindowBackends backends = ShippedBackends(h.GetInput(), h.GetTrace());
    code = RenderScreenshot(h, backends, so, out, err);
  }
#else
  err << "runner: this build has no renderer (configured with RUNNER_WINDOW=OFF)\n";
  code = 1;
#endif
  return run.Finish(code);
}

}  // namespace runner
