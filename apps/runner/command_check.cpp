// `runner check`: every scene of the build list read once, as a start used to; the other
// commands read a scene only when they load it.
#include <ostream>

#include "apps/runner/commands.h"
#include "apps/runner/game_run.h"

namespace runner {

int RunCheck(const Options& o, std::ostream& out, std::ostream& err) {
  RunNumbers n;
  if (const int code = ReadNumbersAndPaths(o, n, err); code != 0) return code;
  GameRun run(o, n, out, err);
  if (const int code = run.Start(); code != 0) return code;
  out << "runner check: the " << run.GetHost().GetSceneManager().SceneCount()
      << " scenes of the build list are valid\n";
  return run.Finish(0);
}

}  // namespace runner
