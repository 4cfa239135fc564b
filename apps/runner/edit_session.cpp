/*
 * Moves a running host between the design scene and the level saved from it, asking before unsaved
 * changes are dropped. AfterInput drives it: it first notices a scene load by the host's load
 * counter, then settles a save it is waiting for, and only then looks at keys. The file to write,
 * the layout to continue and the count of saves sit in the host's LevelSession service, so they
 * outlast each scene load. A save is known to be done when that count rises above its value at the
 * scene's start.
 */
#include "apps/runner/edit_session.h"

#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <system_error>
#include <utility>

#include "game/editor/editor_keys.h"
#include "game/editor/level_file.h"
#include "game/editor/road_builder.h"
#include "platform/frame/host.h"
#include "platform/input/input.h"
#include "platform/scene/call_binding.h"

namespace runner {

// A relative XDG_DATA_HOME is ignored like an unset one. An empty HOME counts as unset too, and
// then the folders hang under the system's temporary folder. The path is only built here, not
// created.
std::filesystem::path DefaultLevelsDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && std::filesystem::path(xdg).is_absolute())
    return std::filesystem::path(xdg) / "runner" / "levels";
  const char* home = std::getenv("HOME");
  std::filesystem::path base = home && *home ? home : std::filesystem::temp_directory_path();
  return base / ".local" / "share" / "runner" / "levels";
}

std::filesystem::path DefaultLevelFile(const std::filesystem::path& dir,
                                       const std::filesystem::path& continued) {
  // Only the stem is kept, so continuing /a/road.json with `dir` /d gives /d/road.json, whether or
  // not that file exists.
  if (!continued.empty()) return dir / (continued.stem().string() + ".json");
  // A new level never overwrites an earlier one.
  for (int n = 1;; ++n) {
    std::filesystem::path f = dir / ("level-" + std::to_string(n) + ".json");
    // With level-1 and level-3 there, the result is level-2. A lookup that fails reads as "not
    // there", so an unreadable folder ends the loop instead of throwing.
    std::error_code ec;
    if (!std::filesystem::exists(f, ec)) return f;
  }
}

EditSession::EditSession(platform::Host& host, std::filesystem::path editorScene, std::ostream& out,
                         std::ostream& err)
    : host_(host), editorScene_(std::move(editorScene)), out_(out), err_(err) {}

// Everything remembered about the old scene is void here: a waiting save or an open question must
// not act on the new one. The editor is recognised by name, the active scene's against the file's
// stem.
void EditSession::OnSceneChange() {
  sceneLoads_ = host_.SceneLoads();
  const std::string editorName = editorScene_.stem().string();
  inEditor_ = host_.GetSceneManager().ActiveSceneName() == editorName;
  savesAtSceneStart_ = host_.GetServices().Get<game::LevelSession>().Saves();
  pendingPlay_ = false;
  asked_ = Asked::kNone;
}

// A scene change is handled first, so that the keys below are judged against the scene now active.
void EditSession::AfterInput() {
  if (host_.SceneLoads() != sceneLoads_) OnSceneChange();
  game::LevelSession& session = host_.GetServices().Get<game::LevelSession>();
  if (pendingPlay_) {
    if (session.Saves() > savesAtSceneStart_) {
      Play();
    } else if (!session.LastError().empty() && session.LastError() != errorAtRequest_) {
      // The editor shows the reason; the level is not played from a file that was not written.
      err_ << "runner: the level was not saved, so it cannot be played: " << session.LastError()
           << "\n";
      pendingPlay_ = false;
    }
    // While a save is awaited, keys are ignored, Escape and Ctrl+N included.
    return;
  }
  const platform::Input& input = host_.GetInput();
  if (inEditor_ && input.KeyPressed(game::KeyName(game::EditorAction::kQuit)) &&
      Confirmed(Asked::kClose)) {
    out_ << "closing the editor" << std::endl;
    // Only a flag: the loop that runs the frames has to poll QuitRequested and stop.
    quit_ = true;
    return;
  }
  const bool ctrl = input.KeyHeld("left ctrl") || input.KeyHeld("right ctrl");
  if (inEditor_ && ctrl && input.KeyPressed(game::ChordKey(game::EditorAction::kNewLevel))) {
    if (Confirmed(Asked::kNewLevel)) NewLevel();
    return;
  }
  if (!input.KeyPressed(game::KeyName(game::EditorAction::kPlaySaved))) return;
  if (!inEditor_) {
    BackToEditing();
    return;
  }
  if (session.Saves() > savesAtSceneStart_) {
    Play();
    return;
  }
  // Save first, as the Save control would; the save finishes a moment later.
  platform::CallBinding save;
  std::string error;
  if (!platform::CallBinding::Parse("SplineTest.Save", save, error, host_.Types()) ||
      !save.Invoke(host_.ActiveScene(), error)) {
    err_ << "runner: cannot save the level: " << error << "\n";
    return;
  }
  // The error text standing at this moment, so that the wait ends only on one that differs from
  // it.
  errorAtRequest_ = session.LastError();
  pendingPlay_ = true;
}

// Shares its question with Escape, so one Escape followed by the close button counts as asked and
// confirmed.
bool EditSession::AllowClose() {
  if (!Confirmed(Asked::kClose)) return false;
  out_ << "closing the editor" << std::endl;
  return true;
}

bool EditSession::Confirmed(Asked what) {
  game::SplineTest* editor =
      inEditor_ ? host_.ActiveScene().FindFirst<game::SplineTest>() : nullptr;
  // A save still under way counts as unsaved work even with no changes left. Outside the editor
  // there is nothing to lose.
  if (!editor || (editor->UnsavedChanges() == 0 && !editor->Saving())) return true;
  // With 3 unsaved changes the first request asks and notes 3. A second one passes if there are
  // still 3, but asks again at 4, since the answer would cover a change the question did not.
  if (asked_ == what && changesAtQuestion_ == editor->UnsavedChanges()) {
    asked_ = Asked::kNone;
    return true;
  }
  asked_ = what;
  changesAtQuestion_ = editor->UnsavedChanges();
  const std::string question =
      what == Asked::kClose
          ? "Unsaved changes! Press Escape or close the window again to leave without saving "
            "(Ctrl+S saves)"
          : "Unsaved changes! Press Ctrl+N again to start a new level without saving (Ctrl+S "
            "saves)";
  editor->Ask(question);
  out_ << question << std::endl;
  return false;
}

void EditSession::NewLevel() {
  game::LevelSession& session = host_.GetServices().Get<game::LevelSession>();
  session.continueFrom.reset();
  if (nextFile_) session.saveTo = nextFile_();
  out_ << "a new level; Save writes " << session.saveTo.string() << std::endl;
  host_.GetSceneManager().LoadSceneFile(editorScene_.string());
}

void EditSession::Play() {
  pendingPlay_ = false;
  const std::filesystem::path file = host_.GetServices().Get<game::LevelSession>().LastSaved();
  out_ << "playing " << file.string() << " (F5: back to editing)" << std::endl;
  host_.GetSceneManager().LoadSceneFile(file.string());
}

// The file is read into a local layout first, so a failed read leaves both the session and the
// level on screen as they are.
void EditSession::BackToEditing() {
  game::LevelSession& session = host_.GetServices().Get<game::LevelSession>();
  const std::filesystem::path file = session.LastSaved();
  if (file.empty()) return;
  game::LevelLayout layout;
  std::string error;
  if (!game::ReadLevelFile(file, layout, error, &host_.Loader().Content())) {
    err_ << "runner: cannot edit the level again: " << error << "\n";
    return;
  }
  session.continueFrom = std::move(layout);
  out_ << "editing " << file.string() << std::endl;
  host_.GetSceneManager().LoadSceneFile(editorScene_.string());
}

}  // namespace runner
