// `runner edit`: the level editor in a window; and what every editing run (sim --edit too) adds to
// a run: the design scene, where Save writes, the level continued and the session's F5.
#include <cstdlib>
#include <ostream>
#include <string>

#include "apps/runner/commands.h"
#include "apps/runner/edit_session.h"
#include "apps/runner/game_run.h"
#include "apps/runner/window_app.h"
#include "platform/app/screen.h"
#include "platform/frame/host.h"

namespace runner {

// Fills in the config and `editing` before a host exists to use them. Returns 0, or 2 when no
// default folder for the level can be had; the start scene and screen size are already set by
// then.
int PrepareEditing(const Options& o, const RunNumbers& n, const std::filesystem::path& levelFile,
                   platform::HostConfig& config, Editing& editing, std::ostream& err) {
  config.startScene =
      (std::filesystem::path(config.contentDir) / "scenes" / "Editor.json").string();
  config.screenWidth = n.width > 0 ? n.width : platform::kEditorScreen.width;
  // The width alone decides for both, so a given size is never mixed with half of the editor's
  // default.
  config.screenHeight = n.width > 0 ? n.height : platform::kEditorScreen.height;
  if (o.Has("--out")) {
    editing.saveTo = o.Value("--out");
    editing.outGiven = true;
    return 0;
  }
  // The default folder comes from the environment (XDG_DATA_HOME, HOME, else TMPDIR).
  try {
    editing.saveTo = DefaultLevelFile(DefaultLevelsDir(), levelFile);
  } catch (const std::filesystem::filesystem_error& e) {
    const char* tmpdir = std::getenv("TMPDIR");
    // An error that carries no path is reported against TMPDIR and its value, shown as empty when
    // the variable is unset, since getenv then returns null.
    err << "runner: no folder to save the level in ("
        << (e.path1().empty() ? "TMPDIR " + Shown(tmpdir ? tmpdir : "") : Shown(e.path1().string()))
        << ": " << e.code().message() << "); give --out FILE\n";
    return 2;
  }
  return 0;
}

// `saveTo` is copied because BeginEditing still prints it from `editing`; `continued` is moved
// out, so call this once for each Editing.
void HandOver(Editing& editing, platform::Host& h) {
  h.GetServices().Get<game::LevelSession>().saveTo = editing.saveTo;
  h.GetServices().Get<game::LevelSession>().continueFrom = std::move(editing.continued);
}

std::unique_ptr<EditSession> BeginEditing(platform::Host& h, const platform::HostConfig& config,
                                          const Editing& editing, std::ostream& out,
                                          std::ostream& err) {
  auto session = std::make_unique<EditSession>(h, config.startScene, out, err);
  // The hook keeps a plain pointer. Handing on the unique_ptr does not move the session itself,
  // but the caller must keep it alive as long as the host can call the hook.
  h.SetAfterInput([s = session.get()] { s->AfterInput(); });
  // With --out the one given file stays the target; otherwise a new level gets a default file
  // worked out at that moment, from no level path.
  if (!editing.outGiven) {
    session->SetNewLevelFile([] { return DefaultLevelFile(DefaultLevelsDir(), {}); });
  }
  out << "editing; Save writes " << editing.saveTo.string() << std::endl;
  return session;
}

int EndEditing(platform::Host& h, int code, std::ostream& out, std::ostream& err) {
  const game::LevelSession& session = h.GetServices().Get<game::LevelSession>();
  if (session.HasSaved()) {
    out << "level saved to " << session.LastSaved().string() << "\n";
  } else if (!session.LastError().empty()) {
    err << "runner: the level was not saved: " << session.LastError() << "\n";
    // A failed save turns a code of 0 into 1, while an earlier failure, say 2, is kept.
    code = code ? code : 1;
  }
  return code;
}

int RunEdit(const Options& o, std::ostream& out, std::ostream& err) {
  RunNumbers n;
  if (const int code = ReadNumbersAndPaths(o, n, err); code != 0) return code;
  GameRun run(o, n, out, err);
  if (const int code = run.Start(); code != 0) return code;
  StopOnInterrupt();
  int code = 0;
#ifdef RUNNER_HAS_WINDOW
  WindowPlayOptions wo;
  wo.width = n.width > 0 ? n.width : platform::kEditorScreen.width;
  wo.height = n.width > 0 ? n.height : platform::kEditorScreen.height;
  wo.title = "Runner level editor";
  wo.noWindowHint = "for a scripted session with no display, use runner sim --edit";
  // Unsaved changes are asked about before the window closes.
  wo.allowClose = [&run] { return !run.Session() || run.Session()->AllowClose(); };
  // Polled for either an interrupt or the session's own wish to quit; the session is tested first
  // because the run may not have one.
  wo.stopRequested = [&run] {
    return Interrupted() || (run.Session() && run.Session()->QuitRequested());
  };
  code = PlayWindowed(run, o, n, wo, out, err);
#else
  err << "runner: this build has no window (configured with RUNNER_WINDOW=OFF)\n";
#endif
  return run.Finish(code);
}

}  // namespace runner
