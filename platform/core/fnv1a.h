#pragma once
// FNV-1a, 64 bits: a cheap, stable fingerprint of bytes (state dumps, baked content).
#include <cstdint>
#include <string_view>

namespace platform {

inline uint64_t Fnv1a64(std::string_view bytes) {
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

}  // namespace platform
