/*
 * Stands in for a GPU renderer by copying the draw list's counts and adding the sky's call, with
 * Init succeeding unless FailInit gave it an error beforehand.
 */
#include "platform/render/scene_renderer.h"

#include "platform/render/render_settings.h"

namespace platform {

bool CountingSceneRenderer::Init(const std::filesystem::path& contentDir, std::string& error) {
  contentDir_ = contentDir;
  failedOnContent_ = !initError_.empty() && initFailsOnContent_;
  ready_ = initError_.empty();
  if (!ready_) error = initError_;
  return ready_;
}

void CountingSceneRenderer::Render(const DrawList& list, const RenderSettings& settings,
                                   const ShaderGlobals& /*globals*/, int width, int height,
                                   double timeSeconds) {
  ++frames_;
  width_ = width;
  height_ = height;
  time_ = timeSeconds;
  // Reset before the early return, so a frame that draws nothing reports zero counts, not the
  // previous frame's.
  stats_ = {};
  if (!ready_ || width <= 0 || height <= 0 || !list.GetCamera()) return;
  stats_ = list.Stats();
  stats_.drawCalls += settings.skybox ? 1 : (list.HasDeck() ? 1 : 0);
}

}  // namespace platform
