#pragma once
// The scene renderer on OpenGL 3.3 core: the frame's draw list (opaque batches instanced, the
// sky behind them, then transparent items and particles back to front), into whatever
// framebuffer is bound. Needs a current context (platform::sdl::Window) for every call.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/vec3.h"
#include "platform/render/scene_renderer.h"

namespace platform::gl {

class SceneRenderer : public platform::SceneRenderer {
 public:
  SceneRenderer();
  ~SceneRenderer() override;
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Compiles the shaders of contentDir/shaders; false with the file and the reason (it cannot be
  // read, or the compiler's log).
  bool Init(const std::filesystem::path& contentDir, std::string& error) override;
  bool FailedOnContent() const override { return contentFault_; }
  // Draws the list through its camera into the bound framebuffer at that size.
  void Render(const DrawList& list, const RenderSettings& settings, const ShaderGlobals& globals,
              int width, int height, double timeSeconds) override;
  FrameStats LastStats() const override { return stats_; }
  // Drops every uploaded mesh.
  void ForgetMeshes() override;

  // Material shader names met that no program draws (drawn as "Toon"), one entry per name.
  const std::vector<std::string>& UnknownShaders() const { return unknownShaders_; }
  // Towards the light, in world space.
  Vec3 lightDirection = Vec3{0.35f, 0.8f, -0.45f}.Normalized();
  // Meshes not drawn for this many frames are dropped from the GPU.
  int32_t meshKeepFrames = 600;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  FrameStats stats_;
  std::vector<std::string> unknownShaders_;
  bool contentFault_ = false;
};

}  // namespace platform::gl
