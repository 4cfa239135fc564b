#pragma once
// A compute shader: a shipped GLSL file (content/shaders/*.comp) holding one or more kernels,
// each named by a line `#pragma kernel NAME` and written as `void NAME()`, run in thread groups
// of 8 x 8 x 1 (the file declares `layout(local_size_x = 8, local_size_y = 8, local_size_z = 1)`).
// The GPU backend compiles each kernel with its name standing for main(); the CPU backend runs
// the C++ function registered under the file's content path and the kernel's name.
//
// Buffers and textures are bound per kernel by name, floats for the whole shader. A scene reads
// one ComputeShader per file, shared by every behaviour that names it, as materials are.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/compute/compute_buffer.h"
#include "platform/compute/render_texture.h"

namespace platform {

// The one thread-group size every kernel runs with.
inline constexpr int32_t kThreadGroupX = 8, kThreadGroupY = 8, kThreadGroupZ = 1;

class ComputeShader {
 public:
  static constexpr const char* kAssetKind = "compute shader path";

  std::string path;    // content path, e.g. "shaders/coverage.comp"
  std::string source;  // the file's text

  const std::vector<std::string>& Kernels() const { return kernels_; }
  // The kernel's index, or -1 when the file declares no kernel of that name.
  int32_t FindKernel(std::string_view name) const;
  bool HasKernel(int32_t kernel) const {
    return kernel >= 0 && kernel < static_cast<int32_t>(kernels_.size());
  }

  // Binding again under the same name replaces the earlier binding (and allocates nothing).
  void SetBuffer(int32_t kernel, std::string_view name, ComputeBuffer* buffer);
  void SetTexture(int32_t kernel, std::string_view name, RenderTexture* texture);
  void SetFloat(std::string_view name, float value);
  ComputeBuffer* GetBuffer(int32_t kernel, std::string_view name) const;
  RenderTexture* GetTexture(int32_t kernel, std::string_view name) const;
  // false when no float of that name was set.
  bool GetFloat(std::string_view name, float& value) const;

  // Reads the kernels of a shader's text; false with the line and reason.
  static bool Parse(const std::string& text, ComputeShader& out, std::string& error);
  static std::shared_ptr<const ComputeShader> Load(const std::string& file,
                                                   const std::string& contentPath,
                                                   std::string& error);

 private:
  template <class T>
  struct Binding {
    int32_t kernel = -1;
    std::string name;
    T value{};
  };
  std::vector<std::string> kernels_;
  std::vector<Binding<ComputeBuffer*>> buffers_;
  std::vector<Binding<RenderTexture*>> textures_;
  std::vector<Binding<float>> floats_;
};

}  // namespace platform
