#pragma once
// Whole-file writes that a crash or a full disk cannot leave half done: the bytes go to a
// temporary file beside the target, are synced, and only then renamed over it. Readers see the
// old file or the new one, never a mix.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

struct WriteResult {
  bool ok = false;
  std::string error;  // names the file, the step that failed and the system's reason
};

struct ReadResult {
  bool ok = false;
  bool missing = false;     // the file does not exist; error says so too
  bool notRegular = false;  // a folder, FIFO, device or socket: nothing was read from it
  std::string bytes;
  std::string error;   // "cannot read <file>: <reason>"
  std::string reason;  // the same without the file, for messages that name it their own way
};

// The most any outside file is read into memory unless its reader says less: a game file is far
// smaller, and /dev/zero or a runaway file must not take the memory.
inline constexpr size_t kMaxReadBytes = size_t{64} << 20;

// Creates the folder (and its parents) if needed. On failure the temporary file is removed and
// `file` is left as it was.
WriteResult WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Opens without blocking (a FIFO must not hang the game), refuses anything but a regular file
// (links are followed) and a file over `maxBytes`, each with an error naming the file.
ReadResult ReadWholeFile(const std::filesystem::path& file, size_t maxBytes = kMaxReadBytes);

// "a folder", "a FIFO", ... for messages about a path that should be a regular file.
std::string FileKindName(unsigned mode);

// Empty when `file` is a regular file (links followed); else why not, for a message: "no such
// file", "it is a folder, not a regular file", "File name too long", ... Never throws.
std::string RegularFileProblem(const std::filesystem::path& file);

// Process-wide: before each step ("open", "write", "fsync", "rename") of every atomic write the
// hook is asked, and when it returns true that step fails as if the disk were full (ENOSPC).
// Pass nullptr to remove it.
void SetWriteFaultForTesting(std::function<bool(std::string_view step)> shouldFail);

}  // namespace platform
