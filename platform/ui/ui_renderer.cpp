/*
 * Counts the widgets a frame would draw. Frames and sizes are recorded on each call, but the
 * widget count stays 0 until Init has succeeded and the size is positive.
 */
#include "platform/ui/ui_renderer.h"

namespace platform {

bool CountingUiRenderer::Init(const std::filesystem::path& /*contentDir*/, std::string& error) {
  failedOnContent_ = !initError_.empty() && initFailsOnContent_;
  ready_ = initError_.empty();
  if (!ready_) error = initError_;
  return ready_;
}

void CountingUiRenderer::Render(Scene& scene, int width, int height) {
  ++frames_;
  width_ = width;
  height_ = height;
  widgets_ = 0;
  if (!ready_ || width <= 0 || height <= 0) return;
  ForEachDrawnWidget(scene, [this](SceneObject&, Widget&) { ++widgets_; });
}

}  // namespace platform
