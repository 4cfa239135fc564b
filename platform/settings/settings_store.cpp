#include "platform/settings/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/io/atomic_file.h"
#include "platform/io/json_util.h"

namespace platform {

namespace {

using Values = std::map<std::string, int32_t, std::less<>>;

std::filesystem::path WithSuffix(const std::filesystem::path& file, const char* suffix) {
  std::filesystem::path result = file;
  result += suffix;
  return result;
}

std::string Quoted(const std::filesystem::path& file) {
  return "'" + file.string() + "'";
}

std::string ErrnoText(int error) {
  return std::generic_category().message(error);
}

// A hand-edited file may hold a huge or deeply nested value; the warning only needs enough of it
// to find it.
std::string Excerpt(const Json& value) {
  return JsonPreview(value, 40);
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
  std::string error;
  if (!ParseJson(bytes, doc, error)) {
    result.reason = "it is not valid JSON: " + error;
    return result;
  }
  if (!doc.is_object()) {
    result.reason = std::string("it holds a JSON ") + doc.type_name() + ", not an object";
    return result;
  }
  for (const auto& [key, value] : doc.items()) {
    const std::string where = "the value of " + Excerpt(Json(key)) + " is " + Excerpt(value);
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
    result.values.insert_or_assign(key, static_cast<int32_t>(value.get<int64_t>()));
  }
  result.ok = true;
  return result;
}

// Sorted keys and one key per line keep the file easy to diff and to edit by hand. The map is
// already in byte order, and the ordered object keeps the order it is given.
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

// What a path holds, as far as the settings are concerned.
struct Found {
  enum Kind { kSound, kMissing, kUnusable, kDamaged } kind = kMissing;
  Values values;
  std::string reason;
};

bool IsRegularFile(const std::filesystem::path& file) {
  struct stat info {};
  return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Found Examine(const std::filesystem::path& file) {
  ReadResult read = ReadWholeFile(file, SettingsStore::kMaxFileBytes);
  if (read.missing) return {Found::kMissing, {}, {}};
  // Only a regular file can be damaged content; anything else (a folder, a FIFO, a path through
  // a file) is the player's or the system's and is left alone.
  if (read.notRegular) return {Found::kUnusable, {}, read.reason};
  if (!read.ok) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) return {Found::kUnusable, {}, read.reason};
    // A socket cannot even be opened, so the reader never saw what it is.
    if (!S_ISREG(info.st_mode)) {
      return {Found::kUnusable, {}, "it is " + FileKindName(info.st_mode) + ", not a regular file"};
    }
    return {Found::kDamaged, {}, read.reason};
  }
  Parsed parsed = Parse(read.bytes);
  if (!parsed.ok) return {Found::kDamaged, {}, parsed.reason};
  return {Found::kSound, std::move(parsed.values), {}};
}

// Follows symbolic links from `file` to the path they end at, which need not exist. Relative
// links count from the link's own folder, as the system reads them.
bool ResolveLinks(const std::filesystem::path& file, std::filesystem::path& out,
                  std::string& error) {
  constexpr int kMaxLinks = 40;  // the system's own limit on links in one lookup
  std::filesystem::path at = file;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      out = at;
      return true;
    }
    std::error_code ec;
    std::filesystem::path to = std::filesystem::read_symlink(at, ec);
    if (ec) {
      error = "reading the symbolic link " + Quoted(at) + " failed: " + ec.message();
      return false;
    }
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  error = "it leads through more than " + std::to_string(kMaxLinks) +
          " symbolic links (a loop of links?)";
  return false;
}

// An advisory lock on a file of its own beside the settings: the settings file itself is
// replaced by a rename at every save, so a lock on it would be left behind on the old file.
// Closing the descriptor (or the process dying) releases it; the lock file stays, as removing
// it would let two games lock two different files.
class FileLock {
 public:
  enum State { kHeld, kBusy, kUnavailable };

  FileLock(const std::filesystem::path& file, int waitMs) {
    // O_NONBLOCK and O_NOFOLLOW: whatever sits at that name must not hang the game or send its
    // lock elsewhere; it is checked to be a regular file below.
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
    // A lock file another user made, or a read-only disk: read access is enough for flock.
    if (fd_ < 0 && (errno == EACCES || errno == EROFS)) {
      fd_ = ::open(file.c_str(), O_RDONLY | kFlags);
    }
    if (fd_ < 0) {
      Unavailable(ErrnoText(errno));
      return;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
      const int error = errno;
      Unavailable("reading its status failed: " + ErrnoText(error));
      return;
    }
    if (!S_ISREG(info.st_mode)) {
      Unavailable("it is " + FileKindName(info.st_mode) + ", not a regular file");
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state = kHeld;
        return;
      }
      const int error = errno;
      if (error == EINTR) continue;
      if (error != EWOULDBLOCK) {
        Unavailable("locking it failed: " + ErrnoText(error));
        return;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        state = kBusy;
        return;
      }
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(16));
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  State state = kUnavailable;
  std::string error;

 private:
  void Unavailable(const std::string& why) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    state = kUnavailable;
    error = why;
  }

  int fd_ = -1;
};

std::string LockNote(const FileLock& lock, const std::filesystem::path& file) {
  if (lock.state == FileLock::kHeld) return {};
  if (lock.state == FileLock::kBusy) {
    return "(another game held the lock " + Quoted(file) + " for longer than " +
           std::to_string(SettingsStore::kLockWaitMs / 1000) + " s, so this was done without it)";
  }
  return "(the lock " + Quoted(file) + " could not be taken: " + lock.error +
         "; this was done without it)";
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file, WarningSink warn)
    : file_(std::move(file)), target_(file_), warn_(std::move(warn)) {
  try {
    Load();
  } catch (const std::exception& e) {
    // Only running out of memory gets here. Whatever is on disk is unknown, so keep it.
    values_.clear();
    saveBlocked_ = "loading it failed (" + std::string(e.what()) + ")";
    blockReported_ = true;
    Warn("settings file " + Named() + " could not be loaded: " + e.what() +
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

std::string SettingsStore::Named() const {
  if (target_ == file_) return Quoted(file_);
  return Quoted(file_) + " (a link to " + Quoted(target_) + ")";
}

void SettingsStore::RefuseUnusable(const std::string& reason, bool atLoad) {
  saveBlocked_ = reason;
  blockReported_ = true;
  std::string message = "settings file " + Named() + " cannot be used: " + reason +
                        ". It was left as it is; the game keeps its settings in memory only for "
                        "this session.";
  // The last generation may still be beside it; reading it touches nothing.
  const std::filesystem::path backup = WithSuffix(target_, ".bak");
  if (atLoad) {
    if (Found found = Examine(backup); found.kind == Found::kSound) {
      values_ = std::move(found.values);
      message += " It starts from the backup " + Quoted(backup) + ".";
    }
  }
  Warn(message);
}

void SettingsStore::Load() {
  std::string linkError;
  if (!ResolveLinks(file_, target_, linkError)) {
    RefuseUnusable(linkError, false);
    return;
  }
  Found found = Examine(target_);
  switch (found.kind) {
    case Found::kSound:
      values_ = std::move(found.values);
      return;
    case Found::kUnusable:
      RefuseUnusable(found.reason, true);
      return;
    case Found::kMissing: {
      struct stat info {};
      if (::lstat(WithSuffix(target_, ".bak").c_str(), &info) != 0) return;
      break;
    }
    case Found::kDamaged:
      break;
  }
  // Something needs repair. Another game may be saving this very moment, so look again under the
  // lock before anything is moved.
  FileLock lock(WithSuffix(target_, ".lock"), kLockWaitMs);
  LoadLocked(LockNote(lock, WithSuffix(target_, ".lock")));
}

void SettingsStore::LoadLocked(const std::string& lockNote) {
  const std::string note = lockNote.empty() ? "" : " " + lockNote;
  Found found = Examine(target_);
  switch (found.kind) {
    case Found::kSound:
      values_ = std::move(found.values);
      return;
    case Found::kUnusable:
      RefuseUnusable(found.reason, true);
      return;
    case Found::kMissing:
      // A crash never leaves the file missing (it is only ever replaced by rename), but a player
      // deleting it does; the backup then still holds their progress.
      Warn("settings file " + Named() + " is missing. " + RecoverFromBackup() + note);
      return;
    case Found::kDamaged:
      break;
  }
  std::string message = "settings file " + Named() + " is damaged: " + found.reason + ". ";
  message += MoveAside(target_) + " ";
  message += RecoverFromBackup();
  Warn(message + note);
}

std::string SettingsStore::RecoverFromBackup() {
  const std::filesystem::path backup = WithSuffix(target_, ".bak");
  Found found = Examine(backup);
  switch (found.kind) {
    case Found::kMissing:
      return "There is no backup; settings start empty.";
    case Found::kSound:
      values_ = std::move(found.values);
      return "Using the backup " + Quoted(backup) + " instead.";
    case Found::kUnusable:
      return "The backup " + Quoted(backup) + " cannot be used: " + found.reason +
             "; it was left as it is. Settings start empty.";
    case Found::kDamaged:
      break;
  }
  return "The backup " + Quoted(backup) + " is damaged too and was not used: " + found.reason +
         ". " + MoveAside(backup) + " Settings start empty.";
}

std::string SettingsStore::MoveAside(const std::filesystem::path& damaged) {
  const std::filesystem::path aside = WithSuffix(damaged, ".corrupt");
  // Renaming something that is not a regular file would carry off a folder or a device node.
  std::error_code ec;
  if (IsRegularFile(damaged)) {
    std::filesystem::rename(damaged, aside, ec);
    if (!ec) return "It was moved to " + Quoted(aside) + ".";
  }
  if (saveBlocked_.empty()) {
    saveBlocked_ = "the damaged file " + Quoted(damaged) + " could not be moved aside";
  }
  if (!ec) {
    return "It is not a regular file now, so it was left in place and nothing will be saved "
           "over it.";
  }
  return "Moving it to " + Quoted(aside) + " failed (" + ec.message() +
         "), so it was left in place and nothing will be saved over it.";
}

int32_t SettingsStore::GetInt(std::string_view key, int32_t defaultValue) const {
  if (auto it = pending_.find(key); it != pending_.end()) return it->second;
  auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

bool SettingsStore::HasKey(std::string_view key) const {
  return pending_.find(key) != pending_.end() || values_.find(key) != values_.end();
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
    pending_.insert_or_assign(std::string(key), value);
    return Save();
  } catch (const std::exception& e) {
    Warn("settings change to " + Named() + " not saved: " + e.what());
    return false;
  }
}

bool SettingsStore::Save() {
  if (!saveBlocked_.empty()) {
    if (!blockReported_) {
      blockReported_ = true;
      Warn("settings change not saved to " + Named() + " because " + saveBlocked_ +
           "; the game keeps its settings for this session");
    }
    return false;
  }
  const std::filesystem::path lockFile = WithSuffix(target_, ".lock");
  std::error_code ec;
  // The lock file goes in the folder the first save creates; a failure here shows in the write.
  if (!target_.parent_path().empty()) {
    std::filesystem::create_directories(target_.parent_path(), ec);
  }
  FileLock lock(lockFile, kLockWaitMs);
  if (lock.state == FileLock::kBusy) {
    // The other game is stuck in its save; writing now could undo it when it goes on.
    Warn("settings change not saved to " + Named() + ": another game has held the lock " +
         Quoted(lockFile) + " for longer than " + std::to_string(kLockWaitMs / 1000) +
         " s; the game keeps the change for this session");
    return false;
  }

  // Under the lock the file holds what the last save of any game left; this game's changes go
  // over it, key by key.
  Found found = Examine(target_);
  Values base;
  bool fileSound = false;
  switch (found.kind) {
    case Found::kSound:
      base = std::move(found.values);
      fileSound = true;
      break;
    case Found::kMissing:
      base = values_;
      break;
    case Found::kUnusable:
      RefuseUnusable(found.reason, false);
      return false;
    case Found::kDamaged: {
      std::string message = "settings file " + Named() +
                            " was damaged when a change was saved: " + found.reason + ". " +
                            MoveAside(target_);
      if (!saveBlocked_.empty()) {
        blockReported_ = true;
        Warn(message + " The game keeps its settings for this session.");
        return false;
      }
      Warn(message + " The settings this game holds were saved in its place.");
      base = values_;
      break;
    }
  }
  Values merged = base;
  for (const auto& [key, value] : pending_)
    merged.insert_or_assign(key, value);
  if (fileSound && merged == base) {
    values_ = std::move(merged);
    pending_.clear();
    return true;
  }

  // Backup first: whichever write a crash interrupts, one of the two files holds a sound
  // generation. A failed backup must not stop the save itself, it only leaves an older backup.
  // Before the first value there is no generation to keep, and a backup of nothing would make a
  // crash between the two writes look like a deleted file on the next start.
  const std::filesystem::path backupFile = WithSuffix(target_, ".bak");
  WriteResult backup{true, {}};
  if (!base.empty()) {
    struct stat info {};
    if (::lstat(backupFile.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      backup = {false, "cannot write " + backupFile.string() + ": it is " +
                           FileKindName(info.st_mode) +
                           ", not a regular file, and was left as it is"};
    } else {
      backup = WriteFileAtomically(backupFile, Serialize(base));
    }
  }
  WriteResult current = WriteFileAtomically(target_, Serialize(merged));
  if (!current.ok) {
    values_ = std::move(base);
    std::string message =
        "settings change not saved (the game keeps it for this session): " + current.error;
    if (!backup.ok) message += "; and the backup: " + backup.error;
    Warn(message);
    return false;
  }
  values_ = std::move(merged);
  pending_.clear();
  if (!backup.ok) Warn("settings saved, but their backup was not updated: " + backup.error);
  if (lock.state == FileLock::kUnavailable && !lockReported_) {
    lockReported_ = true;
    Warn("settings saved to " + Named() + " without the lock " + Quoted(lockFile) + " (" +
         lock.error + "): another game saving at the same moment could undo this change");
  }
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

}  // namespace platform
