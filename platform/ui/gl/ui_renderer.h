#pragma once
// The interface renderer on OpenGL 3.3, over whatever the bound framebuffer holds: every
// rectangle and glyph of a frame goes into one vertex buffer and one draw call. Text is drawn
// from a signed-distance atlas of DejaVu Sans, baked when the content is made (read at Init), so
// one atlas stays sharp at every font size the interface uses. An image with a sprite is drawn from
// a texture of its own, read from its PNG the first time it is drawn and kept; the draw call then
// splits there.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/scene.h"
#include "platform/ui/ui_renderer.h"
#include "platform/ui/widgets.h"

namespace platform::gl {

class UiRenderer : public platform::UiRenderer {
 public:
  UiRenderer() = default;
  // Frees its GL objects; the context it was made in must be current.
  ~UiRenderer() override;
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Reads contentDir/fonts/DejaVuSans.ttf and the atlas baked from it (baking it here, with a
  // warning, when the baked files are missing, damaged or stale) and builds the shader; needs a
  // current context. False with the reason (naming the file for a font problem) in `error`.
  bool Init(const std::filesystem::path& contentDir, std::string& error) override;
  bool FailedOnContent() const override { return contentFault_; }
  const std::string& InitWarning() const override { return warning_; }

  // Draws every active, enabled widget of the scene in scene order (the order the interface's
  // ray test calls top-most last), laid out on a screen of width x height pixels, which is also
  // the viewport it sets. Alpha-blended, no depth test; the blend, depth-test and face-culling
  // switches are put back as they were.
  void Render(Scene& scene, int width, int height) override;

  void SetPointer(float x, float y, bool down, bool inside) override {
    pointerX_ = x;
    pointerY_ = y;
    pointerDown_ = down;
    pointerInside_ = inside;
  }

  int LastDrawCalls() const override { return drawCalls_; }
  // Quads (rectangles and glyphs) of the last frame.
  int LastQuads() const { return static_cast<int>(vertices_.size() / 6); }

  // The width in pixels of one line of text at a font size (no wrapping); Init must have run.
  float MeasureText(std::string_view text, float fontSize) const;

 private:
  struct Vertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
  };
  struct Glyph {
    uint32_t codepoint = 0;
    float advance = 0;                     // at the bake size, pixels
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad around the pen at the bake size, y down
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  };
  // Where a widget's laid-out pixels are drawn: its node's scale and its parents' act about
  // the centres of their rectangles (the play hint's pulse, a panel coming in, a held button),
  // as the ray test does not see; and how opaque a panel coming in leaves it.
  struct Affine {
    float ox = 0, oy = 0, sx = 1, sy = 1;
    float opacity = 1;
  };
  struct Line {
    size_t begin, end;
    float width;
  };
  // Vertices from `first` on, up to the next run's, drawn from one texture (0: the atlas).
  struct Run {
    size_t first;
    unsigned texture;
  };
  struct Picture {
    std::string path;
    unsigned texture = 0;  // 0: its file could not be read as a picture
  };

  bool LoadFont(const std::filesystem::path& contentDir, std::string& error);
  bool BuildShader(std::string& error);
  int GlyphFor(uint32_t codepoint) const;
  float Kern(int a, int b) const { return kern_[static_cast<size_t>(a) * glyphs_.size() + b]; }
  float MeasureRange(std::string_view text, size_t begin, size_t end, float scale) const;
  void DrawWidgets(Scene& scene, float width, float height);
  Affine ScaleOf(const SceneObject& object, float width, float height) const;
  void AddRect(float x0, float y0, float x1, float y1, ColorRGBA c);
  void AddQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
               ColorRGBA c);
  void AddText(const TextLabel& label, const Rect& r);
  // The texture of a sprite, made on its first use.
  unsigned PictureFor(const Sprite& sprite);
  void UseTexture(unsigned texture);
  // Fills lines_ with the text wrapped to `width` at `scale`; the height of the block of lines.
  float WrapText(std::string_view text, float scale, float width);

  std::vector<Glyph> glyphs_;
  int latin1_[256] = {};     // glyph slot of each Latin-1 codepoint, -1 none
  std::vector<float> kern_;  // glyphs x glyphs, at the bake size
  int fallback_ = 0;
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;  // at the bake size
  float solidU_ = 0, solidV_ = 0;

  unsigned program_ = 0, vao_ = 0, vbo_ = 0, atlas_ = 0;
  int screenLoc_ = -1, pictureLoc_ = -1;
  std::vector<Picture> pictures_;
  std::vector<Run> runs_;
  size_t vboCapacity_ = 0;  // vertices
  Affine affine_;
  std::vector<Vertex> vertices_;
  std::vector<Line> lines_;
  int drawCalls_ = 0;
  float pointerX_ = 0, pointerY_ = 0;
  bool pointerDown_ = false, pointerInside_ = false;
  bool contentFault_ = false;
  std::string warning_;
};

}  // namespace platform::gl
