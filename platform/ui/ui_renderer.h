#pragma once
// What draws the interface over the world: every active, enabled widget of a scene in scene
// order, laid out on the screen it is given, with the buttons tinted where the pointer is.
// Implementations: platform::gl::UiRenderer (platform/ui/gl, OpenGL 3.3) and CountingUiRenderer
// here, headless, which counts the widgets it would draw.
#include <filesystem>
#include <string>

#include "platform/core/scene.h"
#include "platform/ui/widgets.h"

namespace platform {

class UiRenderer {
 public:
  virtual ~UiRenderer() = default;

  // Reads what it draws text with from the content folder (the font); false with the reason.
  virtual bool Init(const std::filesystem::path& contentDir, std::string& error) = 0;
  // After a failed Init: whether the font file was at fault (unreadable, not a font), not the
  // driver.
  virtual bool FailedOnContent() const = 0;
  // After an Init that succeeded: what it had to work around in the content (a damaged baked
  // font atlas made again at launch), for the log; empty when nothing.
  virtual const std::string& InitWarning() const {
    static const std::string none;
    return none;
  }
  // Where the pointer is, for the buttons' hover and pressed tints; `inside` false: no pointer.
  virtual void SetPointer(float x, float y, bool down, bool inside) = 0;
  // Draws the scene's widgets laid out on a screen of width x height pixels.
  virtual void Render(Scene& scene, int width, int height) = 0;
  virtual int LastDrawCalls() const = 0;
};

// Calls fn(object, widget) for every widget an interface renderer draws, in the order it draws
// them: enabled widgets of active objects not about to be destroyed, in scene order.
template <class Fn>
void ForEachDrawnWidget(Scene& scene, Fn&& fn) {
  // Listed widgets are the enabled ones of active objects.
  for (Behaviour* b : scene.ListedInSceneOrder(SceneList::kWidgets))
    if (!b->GetObject().PendingDestroy()) fn(b->GetObject(), *static_cast<Widget*>(b));
}

// Headless: draws nothing, and counts the widgets of each frame (one draw call when there is
// any, as a batching renderer makes). It remembers the last size and pointer, and can be told to
// fail its Init.
class CountingUiRenderer : public UiRenderer {
 public:
  struct Pointer {
    float x = 0, y = 0;
    bool down = false, inside = false;
  };
  void FailInit(std::string error, bool onContent) {
    initError_ = std::move(error);
    initFailsOnContent_ = onContent;
  }
  int Frames() const { return frames_; }
  int LastWidgets() const { return widgets_; }
  int LastWidth() const { return width_; }
  int LastHeight() const { return height_; }
  const Pointer& LastPointer() const { return pointer_; }

  bool Init(const std::filesystem::path& contentDir, std::string& error) override;
  bool FailedOnContent() const override { return failedOnContent_; }
  void SetPointer(float x, float y, bool down, bool inside) override {
    pointer_ = {x, y, down, inside};
  }
  void Render(Scene& scene, int width, int height) override;
  int LastDrawCalls() const override { return widgets_ > 0 ? 1 : 0; }

 private:
  std::string initError_;
  bool initFailsOnContent_ = false, failedOnContent_ = false, ready_ = false;
  Pointer pointer_;
  int frames_ = 0, widgets_ = 0, width_ = 0, height_ = 0;
};

}  // namespace platform
