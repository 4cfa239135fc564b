/*
 * Holds texels on the CPU with a version that grows at every change reported, which is how
 * backends and row readers find out what is stale. A whole change raises wholeVersion_, while a
 * partial one stamps only its rows; ChangedRows checks the first before looking at the second. The
 * pool hands out textures by exact description and keeps them after release.
 */
#include "platform/compute/render_texture.h"

#include <algorithm>

namespace platform {

int32_t ChannelsOf(RenderTextureFormat format) {
  return format == RenderTextureFormat::kARGBFloat ? 4 : 1;
}

const char* FormatName(RenderTextureFormat format) {
  return format == RenderTextureFormat::kARGBFloat ? "ARGBFloat" : "RFloat";
}

bool RenderTexture::Create(std::string& error) {
  if (created_) return true;
  if (desc_.width <= 0 || desc_.height <= 0 || desc_.width > kMaxSide || desc_.height > kMaxSide) {
    error = "a render texture needs sides of 1 to " + std::to_string(kMaxSide) + " texels, found " +
            std::to_string(desc_.width) + "x" + std::to_string(desc_.height);
    return false;
  }
  texels_.assign(static_cast<size_t>(desc_.width) * desc_.height * Channels(), 0.0f);
  rowVersions_.assign(static_cast<size_t>(desc_.height), 0);
  created_ = true;
  MarkChanged();
  return true;
}

void RenderTexture::Release() {
  mirror_.Release();
  texels_.clear();
  texels_.shrink_to_fit();
  rowVersions_.clear();
  rowVersions_.shrink_to_fit();
  created_ = false;
  // The version is never reset, so a copy or reader from before the release cannot mistake later
  // texels for the ones it saw.
  MarkChanged();
}

// The range is clamped to the rows that exist, so -2 to 3 stamps rows 0 to 3. The version grows
// even if no row is left.
void RenderTexture::MarkRowsChanged(int32_t first, int32_t last) {
  ++version_;
  first = std::max(first, 0);
  last = std::min(last, static_cast<int32_t>(rowVersions_.size()) - 1);
  for (int32_t y = first; y <= last; ++y)
    rowVersions_[static_cast<size_t>(y)] = version_;
}

// The span runs from the first to the last changed row and may include unchanged ones: rows 2 and
// 7 changed gives 2 to 7. When it returns false, first is -1 and last is not written.
bool RenderTexture::ChangedRows(uint64_t since, int32_t& first, int32_t& last) const {
  if (wholeVersion_ > since) {
    first = 0;
    last = desc_.height - 1;
    return desc_.height > 0;
  }
  first = -1;
  for (size_t y = 0; y < rowVersions_.size(); ++y)
    if (rowVersions_[y] > since) {
      if (first < 0) first = static_cast<int32_t>(y);
      last = static_cast<int32_t>(y);
    }
  return first >= 0;
}

void RenderTexture::Fill(float value) {
  std::fill(texels_.begin(), texels_.end(), value);
  MarkChanged();
}

// A reused texture keeps its old texels and stays created, so a caller needing zeros must fill it.
// Entries own textures by pointer, so the result stays valid as the list grows.
RenderTexture* RenderTexturePool::Get(const RenderTextureDesc& desc) {
  for (Entry& e : entries_) {
    if (!e.inUse && e.texture->Desc() == desc) {
      e.inUse = true;
      return e.texture.get();
    }
  }
  entries_.push_back({std::make_unique<RenderTexture>(desc), true});
  return entries_.back().texture.get();
}

void RenderTexturePool::Release(RenderTexture* texture) {
  for (Entry& e : entries_)
    if (e.texture.get() == texture) e.inUse = false;
}

size_t RenderTexturePool::InUse() const {
  return static_cast<size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.inUse; }));
}

}  // namespace platform
