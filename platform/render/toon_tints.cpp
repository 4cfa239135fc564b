/*
 * Keeps tints in one array and recycles slots: a removed index goes on a free list, and the next
 * add takes the newest one there before the array grows.
 */
#include "platform/render/toon_tints.h"

#include "platform/render/material.h"

namespace platform {

namespace {
ColorRGBA ColorOr(const Material* m, int32_t id) {
  return m && m->HasColor(id) ? m->GetColor(id) : ColorRGBA::White();
}
}  // namespace

ToonTint ToonTint::Of(const Material* m) {
  return {ColorOr(m, Material::MainColorId()), ColorOr(m, Material::HighColorId()),
          ColorOr(m, Material::ShadowColorId())};
}

void ToonTint::ApplyTo(Material& m) const {
  m.SetColor(Material::MainColorId(), color);
  m.SetColor(Material::HighColorId(), high);
  m.SetColor(Material::ShadowColorId(), shadow);
}

uint32_t ToonTints::Add(const ToonTint& t) {
  if (!free_.empty()) {
    const uint32_t i = free_.back();
    free_.pop_back();
    tints_[i] = t;
    return i;
  }
  tints_.push_back(t);
  return static_cast<uint32_t>(tints_.size() - 1);
}

// An index past the end, kNone included, does nothing. Remove an index once only, or two later
// adds share its slot.
void ToonTints::Remove(uint32_t index) {
  if (index >= tints_.size()) return;
  free_.push_back(index);
  ++removals_;
}

}  // namespace platform
