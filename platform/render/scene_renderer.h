#pragma once
// What draws the world: a frame's draw list in (draw_list.h, built for the frame's camera and
// screen), the frame out, into whatever the window has begun (platform/app/window.h). The
// interface is drawn over it after (platform/ui/ui_renderer.h). Implementations:
// platform::gl::SceneRenderer (platform/render/gl, OpenGL 3.3) and CountingSceneRenderer here,
// headless, which counts what a GPU renderer would draw.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/render/draw_list.h"

namespace platform {

class RenderSettings;
class ShaderGlobals;

class SceneRenderer {
 public:
  virtual ~SceneRenderer() = default;

  // Reads what it draws with from the content folder (the shaders); false with the file and
  // the reason.
  virtual bool Init(const std::filesystem::path& contentDir, std::string& error) = 0;
  // After a failed Init: whether a file of the content folder was at fault (unreadable, not a
  // shader that compiles), not the driver.
  virtual bool FailedOnContent() const = 0;
  // Draws the list (nothing but the clear without its camera) on a screen of width x height,
  // lit, fogged and skied by the scene's settings.
  virtual void Render(const DrawList& list, const RenderSettings& settings,
                      const ShaderGlobals& globals, int width, int height, double timeSeconds) = 0;
  // The last frame's counts, the sky's draw included.
  virtual FrameStats LastStats() const = 0;
  // Drops what it keeps of meshes (on a scene switch: the old scene's are gone).
  virtual void ForgetMeshes() = 0;
};

// Headless: draws nothing, and counts what a GPU renderer draws of each list: a call for each
// batch and one for the sky (which lays the cloud deck over itself; without a sky, laying the
// deck is a call of its own). It remembers the last frame's
// size and time, and can be told to fail its Init.
class CountingSceneRenderer : public SceneRenderer {
 public:
  void FailInit(std::string error, bool onContent) {
    initError_ = std::move(error);
    initFailsOnContent_ = onContent;
  }
  const std::filesystem::path& ContentDir() const { return contentDir_; }
  int Frames() const { return frames_; }
  int Forgets() const { return forgets_; }
  int LastWidth() const { return width_; }
  int LastHeight() const { return height_; }
  double LastTime() const { return time_; }

  bool Init(const std::filesystem::path& contentDir, std::string& error) override;
  bool FailedOnContent() const override { return failedOnContent_; }
  void Render(const DrawList& list, const RenderSettings& settings, const ShaderGlobals& globals,
              int width, int height, double timeSeconds) override;
  FrameStats LastStats() const override { return stats_; }
  void ForgetMeshes() override { ++forgets_; }

 private:
  std::filesystem::path contentDir_;
  std::string initError_;
  bool initFailsOnContent_ = false, failedOnContent_ = false, ready_ = false;
  FrameStats stats_;
  int frames_ = 0, forgets_ = 0, width_ = 0, height_ = 0;
  double time_ = 0;
};

}  // namespace platform
