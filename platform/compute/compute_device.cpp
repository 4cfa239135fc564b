/*
 * Keeps the table of C++ kernels and the device work that needs no GPU. The base class answers a
 * request for a band of rows with the whole copy, dispatch or read, while the CPU device narrows
 * it to the band; its Dispatch is the band version over all group rows. A kernel has to be
 * registered under its shader's path and name before a dispatch looks it up. Refused copies and
 * dispatches return false with the reason in error.
 */
#include "platform/compute/compute_device.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

struct KernelEntry {
  std::string shader, kernel;
  CpuKernel fn;
};
// The table is built on first use, so a registration made during static initialisation finds it
// ready whatever order the source files initialise in. It has no lock: finish registering before
// other threads look kernels up.
std::vector<KernelEntry>& Kernels() {
  static std::vector<KernelEntry> kernels;
  return kernels;
}

}  // namespace

void RegisterCpuKernel(std::string_view shaderPath, std::string_view kernel, CpuKernel fn) {
  for (KernelEntry& e : Kernels()) {
    if (e.shader == shaderPath && e.kernel == kernel) {
      // Replacing the function keeps at most one entry per pair of path and name, so the order of
      // the table does not affect a lookup.
      e.fn = fn;
      return;
    }
  }
  Kernels().push_back({std::string(shaderPath), std::string(kernel), fn});
}

CpuKernel FindCpuKernel(std::string_view shaderPath, std::string_view kernel) {
  for (const KernelEntry& e : Kernels())
    if (e.shader == shaderPath && e.kernel == kernel) return e.fn;
  return nullptr;
}

bool ComputeDevice::CreateTexture(RenderTexture& texture, std::string& error) {
  return texture.Create(error);
}

bool ComputeDevice::CheckCopy(const RenderTexture& from, const RenderTexture& to,
                              std::string& error) {
  if (!from.IsCreated() || !to.IsCreated()) {
    error = "a texture copy needs both textures created";
    return false;
  }
  if (from.Width() != to.Width() || from.Height() != to.Height() || from.Format() != to.Format()) {
    error = "a full texture copy needs the same size and format, found " +
            std::to_string(from.Width()) + "x" + std::to_string(from.Height()) + " " +
            FormatName(from.Format()) + " into " + std::to_string(to.Width()) + "x" +
            std::to_string(to.Height()) + " " + FormatName(to.Format());
    return false;
  }
  return true;
}

bool ComputeDevice::CopyTexture(const RenderTexture& from, RenderTexture& to, std::string& error) {
  if (!CheckCopy(from, to, error)) return false;
  // CheckCopy has shown that size and format agree, so the source's float count fits the
  // destination too.
  std::copy_n(from.Texels(), from.FloatCount(), to.Texels());
  to.MarkChanged();
  return true;
}

void ComputeDevice::GetData(ComputeBuffer& buffer, std::span<float> out) {
  const auto data = buffer.Data();
  // The shorter side sets the length; floats of out past the buffer's end keep what they held.
  std::copy_n(data.begin(), std::min(out.size(), data.size()), out.begin());
}

bool ComputeDevice::CheckDispatch(const ComputeShader& shader, int32_t kernel, int32_t groupsX,
                                  int32_t groupsY, int32_t groupsZ, std::string& error) {
  if (!shader.HasKernel(kernel)) {
    error = shader.path + ": no kernel " + std::to_string(kernel);
    return false;
  }
  if (groupsX < 0 || groupsY < 0 || groupsZ < 0) {
    error = shader.path + ": negative thread-group counts";
    return false;
  }
  return true;
}

bool ComputeDevice::CopyTextureRows(const RenderTexture& from, RenderTexture& to, int32_t, int32_t,
                                    std::string& error) {
  return CopyTexture(from, to, error);
}

bool ComputeDevice::DispatchRows(ComputeShader& shader, int32_t kernel, int32_t groupsX,
                                 int32_t groupsY, int32_t groupsZ, int32_t, int32_t,
                                 std::string& error) {
  return Dispatch(shader, kernel, groupsX, groupsY, groupsZ, error);
}

void ComputeDevice::GetDataRange(ComputeBuffer& buffer, std::span<float> out, size_t, size_t) {
  GetData(buffer, out);
}

bool CpuComputeDevice::Dispatch(ComputeShader& shader, int32_t kernel, int32_t groupsX,
                                int32_t groupsY, int32_t groupsZ, std::string& error) {
  // The last row is inclusive. With groupsY 0 the band is 0 to -1, which ForEachThread walks as no
  // rows.
  return DispatchRows(shader, kernel, groupsX, groupsY, groupsZ, 0, groupsY - 1, error);
}

bool CpuComputeDevice::DispatchRows(ComputeShader& shader, int32_t kernel, int32_t groupsX,
                                    int32_t groupsY, int32_t groupsZ, int32_t firstGroupY,
                                    int32_t lastGroupY, std::string& error) {
  if (!CheckDispatch(shader, kernel, groupsX, groupsY, groupsZ, error)) return false;
  // CheckDispatch has already bounded the index, so it is used here without another test.
  const std::string& name = shader.Kernels()[static_cast<size_t>(kernel)];
  const CpuKernel fn = FindCpuKernel(shader.path, name);
  if (!fn) {
    error = shader.path + ": kernel " + name + " has no CPU twin registered";
    return false;
  }
  if (!fn(KernelInvocation{shader, kernel, groupsX, groupsY, groupsZ, firstGroupY, lastGroupY},
          error)) {
    error = shader.path + ": kernel " + name + ": " + error;
    return false;
  }
  return true;
}

bool CpuComputeDevice::CopyTextureRows(const RenderTexture& from, RenderTexture& to, int32_t first,
                                       int32_t last, std::string& error) {
  if (!CheckCopy(from, to, error)) return false;
  first = std::max(first, 0);
  last = std::min(last, from.Height() - 1);
  // A band that lies wholly outside the texture succeeds with nothing copied, and the target is
  // not marked as changed.
  if (first > last) return true;
  const size_t row = static_cast<size_t>(from.Width()) * from.Channels();
  // Both sides use the same offset. For a width of 4, 2 channels and rows 1 to 2, row is 8, so 16
  // floats are copied starting at float 8.
  std::copy_n(from.Texels() + row * first, row * (last - first + 1), to.Texels() + row * first);
  to.MarkRowsChanged(first, last);
  return true;
}

void CpuComputeDevice::GetDataRange(ComputeBuffer& buffer, std::span<float> out, size_t first,
                                    size_t count) {
  const auto data = buffer.Data();
  // end is a position, not a length, and out is laid out like the whole buffer. With first 10,
  // count 20, an out of 16 floats and a buffer of 100, end is 16 and floats 10 to 15 land in
  // out[10] to out[15].
  const size_t end = std::min({first + count, out.size(), data.size()});
  if (first < end) std::copy(data.begin() + first, data.begin() + end, out.begin() + first);
}

}  // namespace platform
