#pragma once
// Whole-file writes that a crash or a full disk cannot leave half done: the bytes go to a
// temporary file beside the target, are synced, and only then renamed over it. Readers see the
// old file or the new one, never a mix.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace host {

struct WriteResult {
  bool ok = false;
  std::string error;  // names the file, the step that failed and the system's reason
};

struct ReadResult {
  bool ok = false;
  bool missing = false;  // the file does not exist; error says so too
  std::string bytes;
  std::string error;
};

// Creates the folder (and its parents) if needed. On failure the temporary file is removed and
// `file` is left as it was.
WriteResult WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

ReadResult ReadWholeFile(const std::filesystem::path& file);

// Process-wide: before each step ("open", "write", "fsync", "rename") of every atomic write the
// hook is asked, and when it returns true that step fails as if the disk were full (ENOSPC).
// Pass nullptr to remove it.
void SetWriteFaultForTesting(std::function<bool(std::string_view step)> shouldFail);

}  // namespace host
