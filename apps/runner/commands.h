#pragma once
// The commands of `runner`, a file each (command_*.cpp): each runs the game its way on the
// shared command line (options.h) and run (game_run.h), and returns the exit code.
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>

#include "apps/runner/options.h"
#include "game/editor/level_file.h"
#include "platform/frame/host.h"

namespace runner {

class EditSession;

int RunPlay(const Options& o, std::ostream& out, std::ostream& err);
int RunSim(const Options& o, std::ostream& out, std::ostream& err);
int RunScreenshot(const Options& o, std::ostream& out, std::ostream& err);
int RunEdit(const Options& o, std::ostream& out, std::ostream& err);
int RunCheck(const Options& o, std::ostream& out, std::ostream& err);

// What an editing run (edit, sim --edit) adds to a run (command_edit.cpp): where Save writes, and
// the level continued.
struct Editing {
  std::filesystem::path saveTo;
  bool outGiven = false;  // --out: a new level (Ctrl+N) saves there too
  std::optional<game::LevelLayout> continued;
};
// Starts the run in the design scene on a designer's screen (unless --size says otherwise) and
// decides where Save writes; 0, else 2 with the reason said.
int PrepareEditing(const Options& o, const RunNumbers& n, const std::filesystem::path& levelFile,
                   platform::HostConfig& config, Editing& editing, std::ostream& err);
// Before the host starts: the level session's file and the level it continues.
void HandOver(Editing& editing, platform::Host& h);
// Once the host has started: the session that takes F5 between editing and playing, saying
// where Save writes.
std::unique_ptr<EditSession> BeginEditing(platform::Host& h, const platform::HostConfig& config,
                                          const Editing& editing, std::ostream& out,
                                          std::ostream& err);
// At the end: what the session saved, or why it did not (then 1 unless `code` says otherwise).
int EndEditing(platform::Host& h, int code, std::ostream& out, std::ostream& err);

#ifdef RUNNER_HAS_WINDOW
class GameRun;
struct WindowPlayOptions;
// The window run that play and edit share, from the options each has set its own way.
int PlayWindowed(GameRun& run, const Options& o, const RunNumbers& n, WindowPlayOptions wo,
                 std::ostream& out, std::ostream& err);
#endif

}  // namespace runner
