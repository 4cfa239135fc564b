#include "platform/render/png_file.h"

#include <stb/stb_image_write.h>

#include <system_error>

#include "platform/io/atomic_file.h"

namespace platform {

bool WritePngFile(const std::filesystem::path& file, int width, int height,
                  std::vector<uint8_t>& rgba, std::string& error) {
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    error = file.string() + ": nothing to write at " + std::to_string(width) + "x" +
            std::to_string(height);
    return false;
  }
  // A picture goes into a folder that is there; the atomic write below would make one.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    error =
        file.string() + ": cannot be written: its folder " + folder.string() + " does not exist";
    return false;
  }
  for (size_t i = 3; i < rgba.size(); i += 4)
    rgba[i] = 255;
  // Encoded in memory first, then written whole: a full disk keeps the old picture and says so,
  // where writing as it encodes would leave a truncated one behind.
  std::string png;
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<size_t>(size));
  };
  const int encoded =
      stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4);
  if (!encoded || png.empty()) {
    error = file.string() + ": the picture cannot be encoded as a PNG";
    return false;
  }
  const WriteResult written = WriteFileAtomically(file, png);
  if (!written.ok) {
    error = written.error + " (a file already there is kept as it was)";
    return false;
  }
  return true;
}

}  // namespace platform
