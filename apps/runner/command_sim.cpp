// `runner sim`: the game with no display at a fixed time step, fed by its scripted input, until
// the level's outcome is on screen (or the editing session has saved, with --edit) or for
// --seconds; then the trace, the state and the hash.
#include <ostream>

#include "apps/runner/commands.h"
#include "apps/runner/edit_session.h"
#include "apps/runner/game_run.h"
#include "game/flow/game_manager.h"

namespace runner {
namespace {

// Whether a run with no --seconds has come to its end: the level settled, or the editing session
// saved (or failed to), once the scripted input has no events left.
bool Ended(GameRun& run) {
  const platform::InputTimeline* timeline = run.Timeline();
  if (timeline && !timeline->Finished()) return false;
  if (run.IsEditing()) {
    const game::LevelSession& session = run.GetHost().GetServices().Get<game::LevelSession>();
    return session.HasSaved() || !session.LastError().empty();
  }
  const game::GameManager* gm = game::GameManager::gm.Get();
  return gm && gm->Settled();
}

}  // namespace

int RunSim(const Options& o, std::ostream& out, std::ostream& err) {
  RunNumbers n;
  if (const int code = ReadNumbersAndPaths(o, n, err); code != 0) return code;
  GameRun run(o, n, out, err);
  if (const int code = run.Start(); code != 0) return code;
  platform::Host& h = run.GetHost();
  bool ended = false;
  for (long long f = 0; f < n.frames && !ended; ++f) {
    run.BeforeFrame();
    h.RunFrame(n.dt);
    ended = n.seconds <= 0 && Ended(run);
    if (run.Session() && run.Session()->QuitRequested()) break;  // Escape, confirmed
  }
  int code = 0;
  const bool quit = run.Session() && run.Session()->QuitRequested();
  if (n.seconds <= 0 && !ended && !quit) {
    err << "runner: "
        << (run.IsEditing() ? "the editing session did not save" : "the level did not end")
        << " within " << n.maxSeconds << " s\n";
    code = 1;
  }
  return run.Finish(code);
}

}  // namespace runner
