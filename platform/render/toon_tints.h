#pragma once
// The three toon colours ("_Color", "_HColor", "_SColor") of renderers' own material copies that
// differ from their shared material in those colours alone: the world's mood recolours thousands
// of props a frame, so their colours sit side by side in one array instead of in a material each,
// and the window's renderer hands them to the shader per instance, so props that share a mesh and
// a material stay one draw whatever their colours. A host service: entries outlive scenes only as
// long as their renderers do.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/math/color.h"

namespace platform {

class Material;

struct ToonTint {
  ColorRGBA color, high, shadow;

  // The material's own three (white for one it lacks, as the shaders take a missing colour).
  static ToonTint Of(const Material* m);
  // Sets the three on a material.
  void ApplyTo(Material& m) const;
  bool operator==(const ToonTint&) const = default;
};

class ToonTints {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  // Room for a level's props before the first transition, so the first one grows nothing.
  ToonTints() {
    tints_.reserve(4096);
    free_.reserve(256);
  }

  uint32_t Add(const ToonTint& t);
  void Remove(uint32_t index);
  ToonTint& operator[](uint32_t index) { return tints_[index]; }
  const ToonTint& operator[](uint32_t index) const { return tints_[index]; }
  // Entries in use.
  size_t Live() const { return tints_.size() - free_.size(); }
  // The entries side by side (freed ones included), for writing many in one loop: an index
  // names the same light copy until it is removed.
  ToonTint* Data() { return tints_.data(); }
  const ToonTint* Data() const { return tints_.data(); }
  size_t Size() const { return tints_.size(); }
  // How many entries were ever removed: indices taken while it stays the same are still good.
  uint64_t Removals() const { return removals_; }

 private:
  std::vector<ToonTint> tints_;
  std::vector<uint32_t> free_;
  uint64_t removals_ = 0;
};

}  // namespace platform
