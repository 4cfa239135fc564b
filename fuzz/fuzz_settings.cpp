// The settings file as the store loads it at start-up: any bytes in the file and in its backup.
// The input is split at its first NUL: before it the file, after it the backup (none without a
// NUL), so both the damaged-file and the damaged-backup paths are reached.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/settings/settings_store.h"

namespace {

void Write(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path dir = fuzz::ScratchDir() / "settings";
  const std::filesystem::path file = dir / "settings.json";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  Write(file, input.substr(0, nul));
  if (nul != std::string_view::npos) Write(dir / "settings.json.bak", input.substr(nul + 1));

  int warnings = 0;
  platform::SettingsStore store(file, [&warnings](const std::string&) { ++warnings; });
  // A file the store did not accept is never left in place for a later save to overwrite
  // unreported: either it was read, or there was a warning.
  if (warnings == 0 && !std::filesystem::exists(file)) __builtin_trap();
  (void)store.GetInt("level", 1);
  return 0;
}
