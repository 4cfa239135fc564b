#pragma once
// An editing session of `runner edit`: the design scene saves to one file, F5 saves and plays
// that level in the game's level scene, and F5 in the level goes back to editing it.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

namespace platform {
class Host;
}

namespace runner {

// The folder new levels go to: $XDG_DATA_HOME/runner/levels, else ~/.local/share/runner/levels.
std::filesystem::path DefaultLevelsDir();
// `dir`/<stem>.json for a level continued from a file, else the first free "level-N.json".
std::filesystem::path DefaultLevelFile(const std::filesystem::path& dir,
                                       const std::filesystem::path& continued);

class EditSession {
 public:
  EditSession(platform::Host& host, std::filesystem::path editorScene, std::ostream& out,
              std::ostream& err);
  // The host's after-input hook.
  void AfterInput();

  bool PlayRequested() const { return pendingPlay_; }
  // Escape (asked and confirmed where changes were unsaved): the run ends.
  bool QuitRequested() const { return quit_; }
  // The window's close button: true to close now; false when the editor holds unsaved changes
  // and asks first (a second close confirms).
  bool AllowClose();
  // A new level's file: the next free level-N.json beside the first, else the same file (--out).
  void SetNewLevelFile(std::function<std::filesystem::path()> next) { nextFile_ = std::move(next); }

 private:
  enum class Asked { kNone, kClose, kNewLevel };
  void OnSceneChange();
  void Play();
  void BackToEditing();
  void NewLevel();
  // True when nothing unsaved would be lost, or when the same question was asked with nothing
  // changed since; otherwise asks it in the editor and says false.
  bool Confirmed(Asked what);

  platform::Host& host_;
  std::filesystem::path editorScene_;
  std::ostream& out_;
  std::ostream& err_;
  int sceneLoads_ = -1;
  bool inEditor_ = false;
  int savesAtSceneStart_ = 0;
  bool pendingPlay_ = false;
  std::string errorAtRequest_;
  Asked asked_ = Asked::kNone;
  int changesAtQuestion_ = -1;
  bool quit_ = false;
  std::function<std::filesystem::path()> nextFile_;
};

}  // namespace runner
