/*
 * Loads a PNG into RGBA texels, refusing a bad file with a reason in error and a null result. Load
 * goes from the cheap checks to the costly ones: the name, the file size, the chunk structure, the
 * picture's dimensions, and only then the full decode. CheckPngChunks has to pass before the
 * decoder sees the bytes, since the decoder would accept some damaged files.
 */
#include "platform/render/sprite.h"

#include <stb/stb_image.h>

#include <array>
#include <cstring>

#include "platform/io/atomic_file.h"
#include "platform/scene/type_builder.h"

namespace platform {

void SpriteRenderer::Describe(TypeBuilder<SpriteRenderer>& t) {
  t.Field("sprite", &SpriteRenderer::sprite).Required().Help("The PNG file it shows.");
  t.Field("color", &SpriteRenderer::color).Help("Tint; white shows the picture as it is.");
}

namespace {

constexpr size_t kMaxSpriteFileBytes = size_t{16} << 20;
constexpr int kMaxSpriteSide = 4096;

// Works byte by byte, so the result does not depend on the machine's byte order: 0, 0, 1, 0 gives
// 256.
uint32_t BigEndian32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The CRC-32 that PNG uses, taken a byte at a time through a table built on the first call. The
// start value and the final inversion are part of the format, so changing either makes every chunk
// fail.
uint32_t Crc32(const unsigned char* data, size_t size) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i)
    c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// The decoder does not check the chunks' checksums and stops at the first image it can make
// sense of, so a truncated or damaged file is found here: every chunk whole, every checksum
// right, an image header first and the end marker last.
bool CheckPngChunks(const std::string& bytes, std::string& error) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 8 || std::memcmp(data, kSignature, 8) != 0) {
    error = "not a PNG file (no PNG signature)";
    return false;
  }
  size_t pos = 8;
  bool first = true, sawData = false;
  while (pos < bytes.size()) {
    // A chunk takes at least 12 bytes: 4 of length, 4 of type and 4 of checksum, with the data
    // between type and checksum.
    if (bytes.size() - pos < 12) {
      error = "the PNG file is cut short at byte " + std::to_string(pos);
      return false;
    }
    const uint32_t length = BigEndian32(data + pos);
    const std::string type(bytes, pos + 4, 4);
    // Compared by subtraction, which the check above keeps from going below zero; adding a huge
    // length to pos could wrap where size_t is 32 bits.
    if (length > bytes.size() - pos - 12) {
      error = "the PNG file is cut short in its " + type + " chunk at byte " + std::to_string(pos);
      return false;
    }
    const uint32_t stored = BigEndian32(data + pos + 8 + length);
    // The checksum covers the type and the data but not the length, hence the start at pos + 4 and
    // the 4 extra bytes.
    if (Crc32(data + pos + 4, length + 4) != stored) {
      error = "the PNG file is damaged: the checksum of its " + type + " chunk at byte " +
              std::to_string(pos) + " is wrong";
      return false;
    }
    if (first && type != "IHDR") {
      error = "the PNG file does not start with its image header";
      return false;
    }
    first = false;
    sawData = sawData || type == "IDAT";
    // An image header with 13 data bytes at position 8 puts the next chunk at 8 + 12 + 13 = 33.
    pos += 12 + length;
    if (type == "IEND") {
      if (!sawData) {
        error = "the PNG file holds no image data";
        return false;
      }
      return true;
    }
  }
  error = "the PNG file is cut short: it has no end marker";
  return false;
}

}  // namespace

std::shared_ptr<const Sprite> Sprite::Load(const std::string& file, const std::string& contentPath,
                                           std::string& error) {
  // stb reads other formats too; a sprite is a PNG.
  if (contentPath.size() < 4 || contentPath.compare(contentPath.size() - 4, 4, ".png") != 0) {
    // The comparison is case-sensitive, so a name ending in .PNG is refused as well.
    error = "a sprite must be a .png file";
    return nullptr;
  }
  const ReadResult read = ReadWholeFile(file, kMaxSpriteFileBytes);
  if (!read.ok) {
    error = read.reason;
    return nullptr;
  }
  if (!CheckPngChunks(read.bytes, error)) return nullptr;
  const auto* data = reinterpret_cast<const stbi_uc*>(read.bytes.data());
  // The read limit of 16 MiB keeps the size well within an int.
  const int size = static_cast<int>(read.bytes.size());
  int w = 0, h = 0, channels = 0;
  // Reads only the header, so an oversized picture is refused before memory for its texels is
  // taken.
  if (stbi_info_from_memory(data, size, &w, &h, &channels) == 0) {
    error = std::string("not a readable image: ") + stbi_failure_reason();
    return nullptr;
  }
  if (w <= 0 || h <= 0) {
    error = "the picture has no size";
    return nullptr;
  }
  if (w > kMaxSpriteSide || h > kMaxSpriteSide) {
    error = "the picture is " + std::to_string(w) + "x" + std::to_string(h) +
            " texels, larger than a sprite may be (" + std::to_string(kMaxSpriteSide) + " a side)";
    return nullptr;
  }
  // Decoded once, so image data that is whole but makes no picture is refused here too.
  stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
  if (!pixels) {
    error = std::string("the picture cannot be decoded: ") + stbi_failure_reason();
    return nullptr;
  }
  auto s = std::make_shared<Sprite>();
  s->path = contentPath;
  s->width = w;
  s->height = h;
  // The decoder was asked for 4 channels, so there are 4 bytes per texel whatever the file holds;
  // channels reports the file's own count. At the largest size this is 4096 * 4096 * 4 bytes, or
  // 64 MiB, copied before the decoder's buffer is freed.
  s->rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
  stbi_image_free(pixels);
  return s;
}

}  // namespace platform
