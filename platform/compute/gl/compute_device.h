#pragma once
// The compute device on OpenGL 4.3 compute shaders, on the context current when it is used (the
// window's: it asks for 4.3 where the driver has it). Each kernel of a shipped shader file is
// compiled once, with its name standing for main(); buffers are bound as shader storage blocks
// of the binding's name, textures as image uniforms, floats as uniforms. Textures and buffers
// are mirrored from the host's copies (gl_mirror.h); a buffer a kernel wrote is read back when
// asked for, which waits for the kernel. Kernels' writes into textures stay on the GPU.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/compute/compute_device.h"

namespace platform::gl {

class ComputeDevice : public platform::ComputeDevice {
 public:
  ComputeDevice() = default;
  ~ComputeDevice() override;
  ComputeDevice(const ComputeDevice&) = delete;
  ComputeDevice& operator=(const ComputeDevice&) = delete;

  // Checks the current context: false with the reason where it is older than OpenGL 4.3.
  bool Init(std::string& error);
  // The current context's version as major * 10 + minor (0 with none).
  static int ContextVersion();

  std::string_view Name() const override { return "gl"; }
  bool CreateTexture(RenderTexture& texture, std::string& error) override;
  bool CopyTexture(const RenderTexture& from, RenderTexture& to, std::string& error) override;
  bool Dispatch(ComputeShader& shader, int32_t kernel, int32_t groupsX, int32_t groupsY,
                int32_t groupsZ, std::string& error) override;
  void GetData(ComputeBuffer& buffer, std::span<float> out) override;

 private:
  struct Resource {
    std::string name;
    int32_t location;  // a block's index, an image's or float's uniform location
    uint32_t unit;     // binding point or image unit
  };
  struct Program {
    unsigned id = 0;
    std::vector<Resource> buffers, images, floats;
  };
  Program* ProgramFor(const ComputeShader& shader, int32_t kernel, std::string& error);

  std::unordered_map<std::string, Program> programs_;  // by "path:kernel"
  std::string key_;
  bool ready_ = false;
};

}  // namespace platform::gl
