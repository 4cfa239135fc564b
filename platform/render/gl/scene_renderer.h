#pragma once
// The window's scene renderer on OpenGL 3.3 core: the sky, then the frame's draw list (opaque
// batches instanced, then transparent items and particles back to front), into whatever
// framebuffer is bound. Needs a current context (host::sdl::Window) for every call.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/vec3.h"
#include "platform/render/draw_list.h"

namespace host {
class Material;
class RenderSettings;
class Scene;
class ShaderGlobals;
}  // namespace host

namespace host::gl {

// A framebuffer of its own: colour and depth renderbuffers, optionally multisampled (then
// Resolve copies it into a plain one, which read-back reads).
class OffscreenTarget {
 public:
  OffscreenTarget() = default;
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  // samples 0: no multisampling; 4: 4x MSAA.
  bool Create(int width, int height, std::string& error, int samples = 0);
  void Destroy();
  // Binds it for drawing (and reading when not multisampled) with a full-size viewport.
  void Bind();
  // Multisampled: resolves into the plain framebuffer and binds that for reading. Otherwise
  // binds it for reading.
  void Resolve();
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  unsigned fbo_ = 0, colour_ = 0, depth_ = 0;
  unsigned resolveFbo_ = 0, resolveColour_ = 0;
  int width_ = 0, height_ = 0, samples_ = 0;
};

// Reads the bound read framebuffer as RGBA rows, top row first (screen order: origin top-left).
void ReadPixels(int width, int height, std::vector<uint8_t>& rgba);

class SceneRenderer {
 public:
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Compiles the shaders of contentDir/shaders; false with the file and the reason (it cannot be
  // read, or the compiler's log).
  bool Init(const std::filesystem::path& contentDir, std::string& error);
  // After a failed Init: whether a file of the content folder was at fault (unreadable, empty,
  // not a shader that compiles), not the driver.
  bool FailedOnContent() const { return contentFault_; }
  // Draws the scene through its main camera into the bound framebuffer at that size.
  void Render(Scene& scene, const RenderSettings& settings, const ShaderGlobals& globals, int width,
              int height, double timeSeconds);
  FrameStats LastStats() const { return stats_; }
  // Drops every uploaded mesh (on a scene switch: the old scene's meshes are gone).
  void ForgetMeshes();
  // Reads back the bound framebuffer and writes it as a PNG, replacing the file atomically (a
  // failed write leaves an older file as it was); its folder must exist.
  bool WritePng(const std::filesystem::path& file, int width, int height, std::string& error);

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

}  // namespace host::gl
