#pragma once
// The player's persistent settings: 32-bit integers by key, in one flat JSON object on disk.
// Every change is saved at once, and a damaged file is reported and kept aside, never silently
// replaced by defaults. Nothing here throws or exits; problems go to the warning sink.
// Not thread-safe: the game owns one store and uses it from its main thread.
//
// The file may be a symbolic link (a settings file kept elsewhere): the link is followed once, at
// load, and from then on the store reads and replaces the file it points to, with the backup,
// the damaged copy and the lock beside that file; the link itself stays a link. A dangling link
// names the file the first save creates. A path that is not a regular file (a folder, a FIFO, a
// device, a socket) is reported once and never read, moved or written: the game then keeps its
// settings in memory only.
//
// Several running games may share one file. Each save takes an advisory lock (the file's name
// with ".lock", beside it), reads the file again, puts this game's changed keys over what is
// there and writes the result, so each key holds the value its last writer gave it; the other
// keys in memory take the values found on disk.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace platform {

using WarningSink = std::function<void(const std::string&)>;

class SettingsStore {
 public:
  // Loads `file` at once. With no sink, warnings go to stderr.
  SettingsStore(std::filesystem::path file, WarningSink warn);

  // $XDG_CONFIG_HOME/runner/settings.json when that is set and absolute, else
  // $HOME/.config/runner/settings.json.
  static std::filesystem::path DefaultPath();

  int32_t GetInt(std::string_view key, int32_t defaultValue) const;
  bool HasKey(std::string_view key) const;
  // Keeps the value in memory whatever happens, so the game goes on; returns false (after one
  // warning) when it could not be saved. A store that cannot save at all says so once.
  bool SetInt(std::string_view key, int32_t value);

  // The path as given, and the file it names once links are followed (the same when it is none).
  const std::filesystem::path& File() const { return file_; }
  const std::filesystem::path& Target() const { return target_; }

  // Files are read up to this size: a settings file is a few hundred bytes, so anything larger
  // is damaged, not something to load into memory.
  static constexpr size_t kMaxFileBytes = size_t{1} << 20;
  // How long a save waits for another game's save to finish before it gives up on this one.
  static constexpr int kLockWaitMs = 5000;

 private:
  using Values = std::map<std::string, int32_t, std::less<>>;

  void Load();
  // Load's second look, under the lock, once the first found something to repair.
  void LoadLocked(const std::string& lockNote);
  // Reads the backup after the file turned out missing or damaged; returns what happened, for
  // the one warning that tells the player.
  std::string RecoverFromBackup();
  // Moves a damaged regular file aside so nothing saved later overwrites it; returns what
  // happened. Anything else is left where it is and blocks saving.
  std::string MoveAside(const std::filesystem::path& damaged);
  // A path that cannot hold the settings: nothing is touched, nothing will be saved. At load a
  // sound backup beside it still gives the values to start from.
  void RefuseUnusable(const std::string& reason, bool atLoad);
  bool Save();
  std::string Named() const;
  void Warn(const std::string& message) const;

  std::filesystem::path file_;
  std::filesystem::path target_;
  WarningSink warn_;
  // What the file held when this store last read or wrote it.
  Values values_;
  // This game's changes the file does not hold yet; they win over the file's values.
  Values pending_;
  // Set when saving would destroy something: a damaged file that could not be moved aside, or a
  // path that is not a regular file.
  std::string saveBlocked_;
  bool blockReported_ = false;
  bool lockReported_ = false;
};

}  // namespace platform
