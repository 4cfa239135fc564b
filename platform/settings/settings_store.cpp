#include "platform/settings/settings_store.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "platform/io/atomic_file.h"

namespace host {

namespace {

using Values = std::map<std::string, int32_t, std::less<>>;
using Json = nlohmann::json;

std::filesystem::path WithSuffix(const std::filesystem::path& file, const char* suffix) {
  std::filesystem::path result = file;
  result += suffix;
  return result;
}

std::string Quoted(const std::filesystem::path& file) {
  return "'" + file.string() + "'";
}

// A hand-edited file may hold a huge value; the warning only needs enough to find it.
std::string Excerpt(const Json& value) {
  std::string text = value.dump();
  constexpr size_t kLimit = 40;
  if (text.size() > kLimit) text = text.substr(0, kLimit) + "...";
  return text;
}

struct Parsed {
  bool ok = false;
  Values values;
  std::string reason;
};

Parsed Parse(const std::string& bytes) {
  Parsed result;
  if (bytes.empty()) {
    result.reason = "the file is empty";
    return result;
  }
  Json doc;
  try {
    doc = Json::parse(bytes);
  } catch (const Json::exception& e) {
    result.reason = std::string("it is not valid JSON: ") + e.what();
    return result;
  }
  if (!doc.is_object()) {
    result.reason = std::string("it holds a JSON ") + doc.type_name() + ", not an object";
    return result;
  }
  for (const auto& [key, value] : doc.items()) {
    const std::string where = "the value of " + Json(key).dump() + " is " + Excerpt(value);
    if (!value.is_number_integer()) {
      result.reason = where + ", not an integer";
      return result;
    }
    bool inRange = value.is_number_unsigned()
                       ? value.get<uint64_t>() <= std::numeric_limits<int32_t>::max()
                       : value.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                             value.get<int64_t>() <= std::numeric_limits<int32_t>::max();
    if (!inRange) {
      result.reason = where + ", outside the 32-bit signed range";
      return result;
    }
    result.values.emplace(key, static_cast<int32_t>(value.get<int64_t>()));
  }
  result.ok = true;
  return result;
}

// Sorted keys (the json object is a std::map) and one key per line keep the file easy to diff
// and to edit by hand.
std::string Serialize(const Values& values) {
  Json doc = Json::object();
  for (const auto& [key, value] : values)
    doc[key] = value;
  return doc.dump(2) + "\n";
}

bool IsValidUtf8(std::string_view key) {
  try {
    (void)Json(std::string(key)).dump();
    return true;
  } catch (const Json::exception&) {
    return false;
  }
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file, WarningSink warn)
    : file_(std::move(file)), warn_(std::move(warn)) {
  try {
    Load();
  } catch (const std::exception& e) {
    // Only running out of memory gets here. Whatever is on disk is unknown, so keep it.
    values_.clear();
    saveBlocked_ = "loading it failed (" + std::string(e.what()) + ")";
    Warn("settings file " + Quoted(file_) + " could not be loaded: " + e.what() +
         "; settings start empty and will not be saved over it");
  }
}

std::filesystem::path SettingsStore::DefaultPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && std::filesystem::path(xdg).is_absolute()) {
    return std::filesystem::path(xdg) / "runner" / "settings.json";
  }
  std::filesystem::path home;
  const char* homeVar = std::getenv("HOME");
  if (homeVar != nullptr && *homeVar != '\0') {
    home = homeVar;
  } else if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir) {
    home = user->pw_dir;
  }
  return home / ".config" / "runner" / "settings.json";
}

void SettingsStore::Load() {
  ReadResult read = ReadWholeFile(file_);
  if (read.missing) {
    // A crash never leaves the file missing (it is only ever replaced by rename), but a player
    // deleting it does; the backup then still holds their progress.
    if (ReadWholeFile(WithSuffix(file_, ".bak")).missing) return;
    Warn("settings file " + Quoted(file_) + " is missing. " + RecoverFromBackup());
    return;
  }
  std::string reason;
  if (read.ok) {
    Parsed parsed = Parse(read.bytes);
    if (parsed.ok) {
      values_ = std::move(parsed.values);
      return;
    }
    reason = parsed.reason;
  } else {
    reason = read.error;
  }
  std::string message = "settings file " + Quoted(file_) + " is damaged: " + reason + ". ";
  message += MoveAside(file_) + " ";
  message += RecoverFromBackup();
  Warn(message);
}

std::string SettingsStore::RecoverFromBackup() {
  const std::filesystem::path backup = WithSuffix(file_, ".bak");
  ReadResult read = ReadWholeFile(backup);
  if (read.missing) return "There is no backup; settings start empty.";
  std::string reason;
  if (read.ok) {
    Parsed parsed = Parse(read.bytes);
    if (parsed.ok) {
      values_ = std::move(parsed.values);
      return "Using the backup " + Quoted(backup) + " instead.";
    }
    reason = parsed.reason;
  } else {
    reason = read.error;
  }
  return "The backup " + Quoted(backup) + " is damaged too and was not used: " + reason + ". " +
         MoveAside(backup) + " Settings start empty.";
}

std::string SettingsStore::MoveAside(const std::filesystem::path& damaged) {
  const std::filesystem::path aside = WithSuffix(damaged, ".corrupt");
  std::error_code ec;
  std::filesystem::rename(damaged, aside, ec);
  if (!ec) return "It was moved to " + Quoted(aside) + ".";
  if (saveBlocked_.empty()) {
    saveBlocked_ = "the damaged file " + Quoted(damaged) + " could not be moved aside";
  }
  return "Moving it to " + Quoted(aside) + " failed (" + ec.message() +
         "), so it was left in place and nothing will be saved over it.";
}

int32_t SettingsStore::GetInt(std::string_view key, int32_t defaultValue) const {
  auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

bool SettingsStore::HasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

bool SettingsStore::SetInt(std::string_view key, int32_t value) {
  try {
    // The file could never be written back, and the key never read again.
    if (!IsValidUtf8(key)) {
      Warn("settings key " +
           Json(std::string(key)).dump(-1, ' ', false, Json::error_handler_t::replace) +
           " is not valid UTF-8 and was not stored");
      return false;
    }
    auto it = values_.find(key);
    if (it != values_.end() && it->second == value && !unsaved_) return true;
    std::string previous = Serialize(values_);
    if (it != values_.end()) {
      it->second = value;
    } else {
      values_.emplace(std::string(key), value);
    }
    return Save(previous, Serialize(values_));
  } catch (const std::exception& e) {
    unsaved_ = true;
    Warn("settings change to " + Quoted(file_) + " not saved: " + e.what());
    return false;
  }
}

bool SettingsStore::Save(const std::string& previous, const std::string& next) {
  if (!saveBlocked_.empty()) {
    unsaved_ = true;
    Warn("settings change not saved to " + Quoted(file_) + " because " + saveBlocked_ +
         "; the game keeps it for this session");
    return false;
  }
  // Backup first: whichever write a crash interrupts, one of the two files holds a sound
  // generation. A failed backup must not stop the save itself, it only leaves an older backup.
  // Before the first value there is no generation to keep, and a backup of nothing would make a
  // crash between the two writes look like a deleted file on the next start.
  WriteResult backup = previous == Serialize(Values{})
                           ? WriteResult{true, {}}
                           : WriteFileAtomically(WithSuffix(file_, ".bak"), previous);
  WriteResult current = WriteFileAtomically(file_, next);
  if (!current.ok) {
    unsaved_ = true;
    std::string message =
        "settings change not saved (the game keeps it for this session): " + current.error;
    if (!backup.ok) message += "; and the backup: " + backup.error;
    Warn(message);
    return false;
  }
  unsaved_ = false;
  if (!backup.ok) Warn("settings saved, but their backup was not updated: " + backup.error);
  return true;
}

void SettingsStore::Warn(const std::string& message) const {
  if (warn_) {
    try {
      warn_(message);
      return;
    } catch (...) {
      // A failing sink must not take the warning with it.
    }
  }
  std::cerr << "warning: " << message << '\n';
}

}  // namespace host
