#pragma once
// A picture written as a PNG file: what a screenshot saves.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Writes width x height RGBA rows, top row first, as an opaque PNG (alpha is set to 255 in
// `rgba` on the way: what blending left below 1 is not a hole in the picture). The file is
// encoded in memory and replaces an older one atomically, so a failed write keeps it; its folder
// must exist. False with the reason.
bool WritePngFile(const std::filesystem::path& file, int width, int height,
                  std::vector<uint8_t>& rgba, std::string& error);

}  // namespace platform
