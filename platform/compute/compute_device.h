#pragma once
// The compute device behaviours reach as a host service: render textures made on it, full
// copies, the active render target, kernels dispatched in thread groups of 8 x 8 x 1 and buffers
// read back synchronously. Two implementations give the same results: CpuComputeDevice (here)
// runs the C++ twin registered for each shipped kernel; platform::gl::ComputeDevice
// (platform/compute/gl) runs the kernel's GLSL on an OpenGL 4.3 context. The host uses the CPU
// one unless the app hands it another.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/compute/compute_buffer.h"
#include "platform/compute/compute_shader.h"
#include "platform/compute/render_texture.h"

namespace platform {

class ComputeDevice {
 public:
  virtual ~ComputeDevice() = default;
  virtual std::string_view Name() const = 0;

  // Makes the texture's storage (and the device's copy); false with the reason.
  virtual bool CreateTexture(RenderTexture& texture, std::string& error);
  // Copies the whole of `from` into `to` (same size and format); false with the reason.
  virtual bool CopyTexture(const RenderTexture& from, RenderTexture& to, std::string& error);
  // Runs `kernel` of `shader` for groupsX x groupsY x groupsZ thread groups with the shader's
  // bindings; false with the reason (an unknown kernel, a binding missing).
  virtual bool Dispatch(ComputeShader& shader, int32_t kernel, int32_t groupsX, int32_t groupsY,
                        int32_t groupsZ, std::string& error) = 0;
  // Waits for the kernels that wrote the buffer and copies its first out.size() floats.
  virtual void GetData(ComputeBuffer& buffer, std::span<float> out);

  // The same three for a band of rows, for a reader that measures only what changed. A device
  // may do more than asked (the whole texture, every group, the whole buffer): these do, and
  // the CPU device does only the band.
  // Copies rows first to last of `from` into `to`.
  virtual bool CopyTextureRows(const RenderTexture& from, RenderTexture& to, int32_t first,
                               int32_t last, std::string& error);
  // Runs the thread groups of rows firstGroupY to lastGroupY of a groupsX x groupsY x groupsZ
  // dispatch.
  virtual bool DispatchRows(ComputeShader& shader, int32_t kernel, int32_t groupsX, int32_t groupsY,
                            int32_t groupsZ, int32_t firstGroupY, int32_t lastGroupY,
                            std::string& error);
  // Copies floats first to first + count of the buffer into the same places of `out`.
  virtual void GetDataRange(ComputeBuffer& buffer, std::span<float> out, size_t first,
                            size_t count);

  // What draws would go into (none: the screen). Only remembered: nothing here draws.
  RenderTexture* ActiveRenderTarget() const { return active_; }
  void SetActiveRenderTarget(RenderTexture* target) { active_ = target; }

  // Temporary render textures, reused by description once released.
  RenderTexture* GetTemporary(const RenderTextureDesc& desc) { return pool_.Get(desc); }
  void ReleaseTemporary(RenderTexture* texture) { pool_.Release(texture); }
  const RenderTexturePool& Temporaries() const { return pool_; }

 protected:
  static bool CheckCopy(const RenderTexture& from, const RenderTexture& to, std::string& error);
  // What both devices refuse before a dispatch: a kernel the shader lacks, negative group counts.
  static bool CheckDispatch(const ComputeShader& shader, int32_t kernel, int32_t groupsX,
                            int32_t groupsY, int32_t groupsZ, std::string& error);

 private:
  RenderTexture* active_ = nullptr;
  RenderTexturePool pool_;
};

// What a CPU kernel is handed: the dispatch's group counts and the shader's bindings for it.
struct KernelInvocation {
  const ComputeShader& shader;
  int32_t kernel;
  int32_t groupsX, groupsY, groupsZ;
  // The rows of groups run: all of them unless a band was asked for.
  int32_t firstGroupY = 0, lastGroupY = groupsY - 1;

  ComputeBuffer* Buffer(std::string_view name) const { return shader.GetBuffer(kernel, name); }
  RenderTexture* Texture(std::string_view name) const { return shader.GetTexture(kernel, name); }
  bool Float(std::string_view name, float& value) const { return shader.GetFloat(name, value); }
  // Calls fn(x, y, z) for every thread of the dispatch, group by group.
  template <class F>
  void ForEachThread(F&& fn) const {
    for (int32_t gz = 0; gz < groupsZ; ++gz)
      for (int32_t gy = std::max(firstGroupY, 0); gy <= std::min(lastGroupY, groupsY - 1); ++gy)
        for (int32_t gx = 0; gx < groupsX; ++gx)
          for (int32_t z = 0; z < kThreadGroupZ; ++z)
            for (int32_t y = 0; y < kThreadGroupY; ++y)
              for (int32_t x = 0; x < kThreadGroupX; ++x)
                fn(gx * kThreadGroupX + x, gy * kThreadGroupY + y, gz * kThreadGroupZ + z);
  }
};

// A kernel's C++ twin: false with the reason (a binding missing).
using CpuKernel = bool (*)(const KernelInvocation& call, std::string& error);

// The C++ twins by shader content path and kernel name, registered once at start-up.
void RegisterCpuKernel(std::string_view shaderPath, std::string_view kernel, CpuKernel fn);
CpuKernel FindCpuKernel(std::string_view shaderPath, std::string_view kernel);

class CpuComputeDevice : public ComputeDevice {
 public:
  std::string_view Name() const override { return "cpu"; }
  bool Dispatch(ComputeShader& shader, int32_t kernel, int32_t groupsX, int32_t groupsY,
                int32_t groupsZ, std::string& error) override;
  bool CopyTextureRows(const RenderTexture& from, RenderTexture& to, int32_t first, int32_t last,
                       std::string& error) override;
  bool DispatchRows(ComputeShader& shader, int32_t kernel, int32_t groupsX, int32_t groupsY,
                    int32_t groupsZ, int32_t firstGroupY, int32_t lastGroupY,
                    std::string& error) override;
  void GetDataRange(ComputeBuffer& buffer, std::span<float> out, size_t first,
                    size_t count) override;
};

}  // namespace platform
