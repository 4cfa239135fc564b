#pragma once
// The player's persistent settings: 32-bit integers by key, in one flat JSON object on disk.
// Every change is saved at once, and a damaged file is reported and kept aside, never silently
// replaced by defaults. Nothing here throws or exits; problems go to the warning sink.
// Not thread-safe: the game owns one store and uses it from its main thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace host {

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
  // warning) when it could not be saved.
  bool SetInt(std::string_view key, int32_t value);

  const std::filesystem::path& File() const { return file_; }

 private:
  void Load();
  // Reads the backup after `file_` turned out missing or damaged; returns what happened, for the
  // one warning that tells the player.
  std::string RecoverFromBackup();
  // Moves a damaged file aside so nothing saved later overwrites it; returns what happened.
  std::string MoveAside(const std::filesystem::path& damaged);
  bool Save(const std::string& previous, const std::string& next);
  void Warn(const std::string& message) const;

  std::filesystem::path file_;
  WarningSink warn_;
  std::map<std::string, int32_t, std::less<>> values_;
  // Memory holds something the file does not, so an unchanged value still needs saving.
  bool unsaved_ = false;
  // Set when a damaged file could not be moved aside: saving would destroy it.
  std::string saveBlocked_;
};

}  // namespace host
