#pragma once
// Render textures: textures that kernels and the renderer read and that code or kernels write
// (random write access), held as CPU-side texels here. A GPU backend mirrors them into its own
// objects (GpuMirror) and uploads again only when the texels' version has moved on.
//
// Temporary render textures come from a pool: a released one is kept and handed out again for
// the same size and format, so a measurement that makes and releases one every frame allocates
// nothing once warm.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class RenderTextureFormat : uint8_t {
  kRFloat,     // one 32-bit float a texel
  kARGBFloat,  // four 32-bit floats a texel (r, g, b, a)
};
int32_t ChannelsOf(RenderTextureFormat format);
const char* FormatName(RenderTextureFormat format);

struct RenderTextureDesc {
  int32_t width = 0;
  int32_t height = 0;
  int32_t depthBits = 0;  // kept for the texture's description; no backend draws depth into it
  RenderTextureFormat format = RenderTextureFormat::kRFloat;
  bool enableRandomWrite = false;
  bool operator==(const RenderTextureDesc&) const = default;
};

// A backend's copy of a host object (a GL texture or buffer). `release` is called with `id` when
// the host object goes, so the backend can delete its copy on its own context.
struct GpuMirror {
  uint32_t id = 0;
  uint64_t version = 0;      // the host version the copy holds
  void* context = nullptr;   // the backend's context the copy lives on
  bool deviceNewer = false;  // written on the device since (a buffer a kernel wrote)
  void (*release)(uint32_t id, void* context) = nullptr;
  void Release() {
    if (id && release) release(id, context);
    *this = {};
  }
};

class RenderTexture {
 public:
  // Larger sides are refused by Create: a texture of that size is a mistake, not a mask.
  static constexpr int32_t kMaxSide = 8192;

  explicit RenderTexture(const RenderTextureDesc& desc) : desc_(desc) {}
  ~RenderTexture() { mirror_.Release(); }
  RenderTexture(const RenderTexture&) = delete;
  RenderTexture& operator=(const RenderTexture&) = delete;

  const RenderTextureDesc& Desc() const { return desc_; }
  int32_t Width() const { return desc_.width; }
  int32_t Height() const { return desc_.height; }
  int32_t DepthBits() const { return desc_.depthBits; }
  RenderTextureFormat Format() const { return desc_.format; }
  int32_t Channels() const { return ChannelsOf(desc_.format); }
  bool EnableRandomWrite() const { return desc_.enableRandomWrite; }
  // Before Create only, as with any texture's description.
  void SetEnableRandomWrite(bool on) { desc_.enableRandomWrite = on; }

  // Makes the texel storage (all 0); false with the reason for a size of 0 or above kMaxSide.
  bool Create(std::string& error);
  bool IsCreated() const { return created_; }
  // Frees the storage and any backend copy; Create makes it again.
  void Release();

  // Rows of Width() texels of Channels() floats, row 0 first.
  float* Texels() { return texels_.data(); }
  const float* Texels() const { return texels_.data(); }
  size_t FloatCount() const { return texels_.size(); }
  float Get(int32_t x, int32_t y, int32_t channel = 0) const {
    return texels_[(static_cast<size_t>(y) * desc_.width + x) * Channels() + channel];
  }
  void Set(int32_t x, int32_t y, float value, int32_t channel = 0) {
    texels_[(static_cast<size_t>(y) * desc_.width + x) * Channels() + channel] = value;
  }
  void Fill(float value);
  // After writing texels: backends upload again.
  void MarkChanged() {
    ++version_;
    wholeVersion_ = version_;
  }
  // After writing only rows first to last: as MarkChanged, and a reader that measures rows can
  // tell which (ChangedRows).
  void MarkRowsChanged(int32_t first, int32_t last);
  uint64_t Version() const { return version_; }
  // The rows written since the texture was at version `since`, as one span: false when none.
  bool ChangedRows(uint64_t since, int32_t& first, int32_t& last) const;

  // For backends.
  GpuMirror& Mirror() const { return mirror_; }

 private:
  RenderTextureDesc desc_;
  std::vector<float> texels_;
  uint64_t version_ = 1;
  uint64_t wholeVersion_ = 1;          // the last change of every row
  std::vector<uint64_t> rowVersions_;  // each row's last change made by rows
  bool created_ = false;
  mutable GpuMirror mirror_;
};

// Temporary render textures by description, kept for reuse once released.
class RenderTexturePool {
 public:
  RenderTexturePool() { entries_.reserve(8); }
  // A free texture of that description (made, not yet created, if none is free).
  RenderTexture* Get(const RenderTextureDesc& desc);
  // Back to the pool; its texels stay as they were until it is handed out again.
  void Release(RenderTexture* texture);
  size_t Size() const { return entries_.size(); }
  size_t InUse() const;
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    std::unique_ptr<RenderTexture> texture;
    bool inUse = false;
  };
  std::vector<Entry> entries_;
};

}  // namespace platform
