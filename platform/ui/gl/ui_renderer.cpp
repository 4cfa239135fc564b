/*
 * Turns a scene's widgets into one list of textured triangles each frame and draws it with a
 * single shader. Init loads the font atlas, builds the program and sets up the vertex buffer, and
 * has to succeed before Render draws anything. Render then has DrawWidgets walk the widgets, which
 * append quads to vertices_ through AddText, AddRect and AddQuad, while UseTexture splits that
 * list into runs by texture. Affine_ holds the placement of the object being drawn, and AddQuad
 * applies it to what is added. The runs are drawn in the order they were added, so later widgets
 * cover earlier ones.
 */
#include "platform/ui/gl/ui_renderer.h"

#include "platform/render/gl/gl_program.h"

#include "platform/compute/gl/gl_api.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/ui/font_atlas.h"

namespace platform::gl {

namespace {

// The atlas holds distances, not coverage (platform/ui/font_atlas.h): from a 48 px em with an
// 8 px spread, the edge stays sharp from small labels up to titles well past 72 px, where a
// coverage atlas would blur when scaled up and alias when scaled down.
constexpr float kBakePx = FontAtlas::kBakePx;

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  // Interface pixels: origin top-left, y down.
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
  vUv = aUv;
  vColor = aColor;
}
)";

// Rectangles sample a solid patch of the atlas (distance 1), so they share the glyphs' draw;
// pictures are their texture's colours, tinted.
const char* kFragmentShader = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
uniform bool uPicture;
out vec4 outColor;
void main() {
  if (uPicture) {
    outColor = texture(uAtlas, vUv) * vColor;
    return;
  }
  float d = texture(uAtlas, vUv).r;
  float w = max(fwidth(d), 1e-4);
  float coverage = clamp((d - 0.5) / w + 0.5, 0.0, 1.0);
  outColor = vec4(vColor.rgb, vColor.a * coverage);
}
)";

// The next codepoint of UTF-8 text at `i`, moving `i` past it; a malformed byte reads as
// itself, so Latin-1 text that slipped in still shows.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
  // The lead byte gives the number of continuation bytes: 0xC0 and up has one, 0xE0 and up two,
  // 0xF0 and up three. A stray continuation byte (0x80 to 0xBF) gets none and falls into the
  // single-byte case below.
  const auto b = static_cast<unsigned char>(s[i]);
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  // The last continuation byte would sit at i + extra, so a sequence cut off by the end of the
  // text is read as a single byte instead of running past it.
  if (b < 0x80 || extra == 0 || i + extra >= s.size()) {
    ++i;
    return b;
  }
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
  // extra bytes. For example C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
  uint32_t cp = b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      // Only the lead byte is consumed, so the byte that broke the sequence is read afresh by the
      // next call.
      ++i;
      return b;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += 1 + extra;
  return cp;
}

// Clamping first keeps the cast within a byte for colours outside 0 to 1; the result is rounded,
// so 0.5 gives 128.
uint8_t ToByte(float f) {
  return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

// Handles of 0 are skipped, which covers an Init that stopped halfway and pictures whose upload
// was refused. The GL context must still be current here.
UiRenderer::~UiRenderer() {
  for (const Picture& p : pictures_)
    if (p.texture) glDeleteTextures(1, &p.texture);
  if (program_) glDeleteProgram(program_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (atlas_) glDeleteTextures(1, &atlas_);
}

// Runs once per renderer: a linked program_ marks it as initialised. On failure contentFault_
// tells a font problem (true) from a shader problem (false), and warning_ may be filled even on
// success, when the atlas had to be baked at launch.
bool UiRenderer::Init(const std::filesystem::path& contentDir, std::string& error) {
  if (program_) {
    error = "the interface renderer is already initialised";
    return false;
  }
  contentFault_ = false;
  warning_.clear();
  if (!LoadFont(contentDir, error)) {
    contentFault_ = true;
    return false;
  }
  if (!BuildShader(error)) return false;
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Counted in vertices, six to a quad, so room for 512 quads to begin with. Render grows it by
  // doubling, so it must not be 0.
  vboCapacity_ = 6 * 512;
  glBufferData(GL_ARRAY_BUFFER, vboCapacity_ * sizeof(Vertex), nullptr, GL_STREAM_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, u)));
  glEnableVertexAttribArray(2);
  // GL_TRUE normalises the bytes, so 255 reaches the shader as 1.0. The four channels are read as
  // one attribute and must stay adjacent in Vertex, starting at r.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, r)));
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  vertices_.reserve(vboCapacity_);
  lines_.reserve(16);
  runs_.reserve(32);
  pictures_.reserve(8);
  return true;
}

// Converts the atlas's font units to pixels at the bake size and its texel boxes to texture
// coordinates, so that drawing at any size only multiplies by size / kBakePx. The FontAtlas itself
// is dropped at the end; the pixels live on in the texture.
bool UiRenderer::LoadFont(const std::filesystem::path& contentDir, std::string& error) {
  FontAtlas font;
  if (!LoadFontAtlas(contentDir, font, warning_, error)) return false;
  const float scale = font.scale;
  ascent_ = static_cast<float>(font.ascent) * scale;
  descent_ = static_cast<float>(font.descent) * scale;
  lineGap_ = static_cast<float>(font.lineGap) * scale;
  // -1 marks a codepoint without a glyph, which GlyphFor turns into the fallback.
  std::fill(std::begin(latin1_), std::end(latin1_), -1);
  glyphs_.clear();
  glyphs_.reserve(font.glyphs.size());
  const auto w = static_cast<float>(font.width), h = static_cast<float>(font.height);
  for (const FontAtlas::Glyph& b : font.glyphs) {
    // Taken before the glyph is appended, so the size is the slot it is about to get. Slots must
    // keep the atlas's order because the kerning pairs refer to them by index.
    if (b.codepoint < 256) latin1_[b.codepoint] = static_cast<int>(glyphs_.size());
    Glyph& g = glyphs_.emplace_back();
    g.codepoint = b.codepoint;
    g.advance = static_cast<float>(b.advance) * scale;
    g.x0 = static_cast<float>(b.xoff);
    g.y0 = static_cast<float>(b.yoff);
    g.x1 = static_cast<float>(b.xoff + b.w);
    g.y1 = static_cast<float>(b.yoff + b.h);
    g.u0 = static_cast<float>(b.x) / w;
    g.v0 = static_cast<float>(b.y) / h;
    g.u1 = static_cast<float>(b.x + b.w) / w;
    g.v1 = static_cast<float>(b.y + b.h) / h;
  }
  // Both the bake and its reader make sure of '?'.
  fallback_ = latin1_[static_cast<int>('?')];
  // The middle of the solid patch, away from its borders, so linear filtering does not mix in
  // neighbouring texels. With the same coordinate at all four corners the distance does not vary
  // and the shader's coverage comes out as 1.
  solidU_ = (static_cast<float>(font.solid) * 0.5f) / w;
  solidV_ = (static_cast<float>(font.solid) * 0.5f) / h;
  // Kerning of every pair up front: a frame's text then reads a table, not the font.
  const size_t n = glyphs_.size();
  // A full square table, first glyph as row and second as column; pairs the font does not kern
  // stay 0. Its size grows with the square of the glyph count.
  kern_.assign(n * n, 0);
  for (const FontAtlas::Kern& k : font.kerning)
    kern_[static_cast<size_t>(k.a) * n + static_cast<size_t>(k.b)] =
        static_cast<float>(k.units) * scale;

  glGenTextures(1, &atlas_);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  GLint unpack = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
  // The rows are packed one byte per texel with no padding, so the default alignment of 4 would
  // misread a width that is not a multiple of 4. The previous setting is put back after the
  // upload.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.width, font.height, 0, GL_RED, GL_UNSIGNED_BYTE,
               font.pixels.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  return true;
}

bool UiRenderer::BuildShader(std::string& error) {
  const GLuint vs =
      CompileShader(GL_VERTEX_SHADER, kVertexShader, "interface vertex shader", error);
  if (!vs) return false;
  const GLuint fs =
      CompileShader(GL_FRAGMENT_SHADER, kFragmentShader, "interface fragment shader", error);
  if (!fs) {
    // Without a fragment shader nothing gets linked, so the vertex shader has to be released here.
    glDeleteShader(vs);
    return false;
  }
  program_ = LinkProgram(vs, fs, "interface shaders", error);
  if (!program_) return false;
  screenLoc_ = glGetUniformLocation(program_, "uScreen");
  pictureLoc_ = glGetUniformLocation(program_, "uPicture");
  glUseProgram(program_);
  // A sampler can only be set this way while its program is in use. Unit 0 is the one Render binds
  // both the atlas and the pictures to, so it is set once.
  glUniform1i(glGetUniformLocation(program_, "uAtlas"), 0);
  glUseProgram(0);
  return true;
}

// Returns a slot that can index glyphs_ directly, with '?' standing in for missing glyphs.
// Codepoints below 256 are a table lookup; others cost a linear search through the glyphs on each
// call.
int UiRenderer::GlyphFor(uint32_t codepoint) const {
  if (codepoint < 256) {
    const int g = latin1_[codepoint];
    return g >= 0 ? g : fallback_;
  }
  for (size_t i = 0; i < glyphs_.size(); ++i)
    if (glyphs_[i].codepoint == codepoint) return static_cast<int>(i);
  return fallback_;
}

// Adds advances and kerning in the same way AddText moves its pen, so a line centred by this width
// lands where it was measured. begin and end are byte offsets and must fall between characters;
// the first glyph takes no kerning from whatever stands before begin.
float UiRenderer::MeasureRange(std::string_view text, size_t begin, size_t end, float scale) const {
  float w = 0;
  int prev = -1;
  for (size_t i = begin; i < end;) {
    const int g = GlyphFor(NextCodepoint(text, i));
    if (prev >= 0) w += Kern(prev, g) * scale;
    w += glyphs_[g].advance * scale;
    prev = g;
  }
  return w;
}

// Measures the text as a single line: there is no wrapping, and a line break counts as a glyph
// like any other character.
float UiRenderer::MeasureText(std::string_view text, float fontSize) const {
  return MeasureRange(text, 0, text.size(), fontSize / kBakePx);
}

void UiRenderer::AddQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                         float v1, ColorRGBA c) {
  // Each coordinate becomes offset + scale * coordinate, so callers pass unscaled interface
  // pixels. Opacity multiplies the alpha alone, since blending uses colours that are not
  // premultiplied.
  const Affine& m = affine_;
  x0 = m.ox + m.sx * x0;
  x1 = m.ox + m.sx * x1;
  y0 = m.oy + m.sy * y0;
  y1 = m.oy + m.sy * y1;
  const uint8_t r = ToByte(c.r), g = ToByte(c.g), b = ToByte(c.b), a = ToByte(c.a * m.opacity);
  const Vertex tl{x0, y0, u0, v0, r, g, b, a}, tr{x1, y0, u1, v0, r, g, b, a},
      bl{x0, y1, u0, v1, r, g, b, a}, br{x1, y1, u1, v1, r, g, b, a};
  // Two triangles without an index buffer, sharing the bl to tr diagonal. Render counts on whole
  // triangles when it draws a run.
  vertices_.push_back(tl);
  vertices_.push_back(bl);
  vertices_.push_back(tr);
  vertices_.push_back(tr);
  vertices_.push_back(bl);
  vertices_.push_back(br);
}

void UiRenderer::AddRect(float x0, float y0, float x1, float y1, ColorRGBA c) {
  // Drops rectangles that are empty or inverted, such as a fill of 0, and those fully transparent
  // by their own colour.
  if (x1 <= x0 || y1 <= y0 || c.a <= 0) return;
  AddQuad(x0, y0, x1, y1, solidU_, solidV_, solidU_, solidV_, c);
}

// Leaves the lines in lines_ as byte ranges with their widths and returns the height of the block.
// AddText reads lines_ afterwards, so each call replaces the previous layout.
float UiRenderer::WrapText(std::string_view text, float scale, float width) {
  // Greedy word wrap at spaces; a line break in the text always breaks; a word wider than the
  // rectangle stands alone on its line and overflows it evenly on both sides.
  lines_.clear();
  const size_t n = text.size();
  size_t pos = 0;
  while (true) {
    // end is where the line would stop with the words accepted so far, and scan is where the next
    // word starts. If "aa bb" fits but "aa bb cc" does not, the first line is bytes 0 to 5 and the
    // next starts at 6.
    size_t end = pos, scan = pos;
    bool any = false, hard = false;
    while (true) {
      size_t wordEnd = scan;
      while (wordEnd < n && text[wordEnd] != ' ' && text[wordEnd] != '\n')
        ++wordEnd;
      // The whole line is measured again from its start, so spaces and kerning between words
      // count. The first word skips the test, which guarantees progress when it is wider than the
      // rectangle.
      if (any && MeasureRange(text, pos, wordEnd, scale) > width) break;
      end = wordEnd;
      any = true;
      if (wordEnd >= n) break;
      if (text[wordEnd] == '\n') {
        hard = true;
        break;
      }
      scan = wordEnd + 1;
    }
    lines_.push_back({pos, end, MeasureRange(text, pos, end, scale)});
    // Text ending in a line break does not stop here: its end lies before n, so one more, empty
    // line follows.
    if (end >= n) break;
    // Steps over the space or line break that ended the line. After a wrap any further spaces are
    // swallowed so the next line does not start indented; after a hard break they are kept.
    pos = end + 1;
    if (!hard)
      while (pos < n && text[pos] == ' ')
        ++pos;
  }
  // descent_ is subtracted because it lies below the baseline as a negative number. The line gap
  // counts only between lines, and at least one line is always stored, so size() - 1 cannot wrap
  // around.
  const float lineHeight = (ascent_ - descent_ + lineGap_) * scale;
  return (ascent_ - descent_) * scale + lineHeight * static_cast<float>(lines_.size() - 1);
}

void UiRenderer::AddText(const TextLabel& label, const Rect& r) {
  const std::string_view text = label.text;
  // Besides skipping invisible labels, this keeps a zero or negative size out of the layout.
  if (text.empty() || label.fontSize <= 0 || label.color.a <= 0) return;
  float size = label.fontSize;
  float blockHeight = WrapText(text, size / kBakePx, r.width);
  // Shrink to fit: a tenth smaller at a time, so a block that nearly fits loses little.
  const auto overflows = [&] {
    if (blockHeight > r.height) return true;
    for (const Line& line : lines_)
      if (line.width > r.width) return true;
    return false;
  };
  // A minFontSize of 0 turns shrinking off. Each step wraps the text again, because smaller text
  // may need fewer lines. From 20 with a minimum of 17 the sizes are 18, then 17 (16.2 raised to
  // the minimum), and the loop ends there even if the text still overflows.
  while (label.minFontSize > 0 && size > label.minFontSize && overflows()) {
    size = std::max(label.minFontSize, size * 0.9f);
    blockHeight = WrapText(text, size / kBakePx, r.width);
  }
  const float scale = size / kBakePx;
  const float lineHeight = (ascent_ - descent_ + lineGap_) * scale;
  // Centres the block vertically, then drops from its top to the first baseline. Rounding puts
  // that baseline on a whole pixel before affine_ is applied; later lines add an unrounded line
  // height.
  float baseline = std::round(r.y + (r.height - blockHeight) * 0.5f + ascent_ * scale);
  for (const Line& line : lines_) {
    float pen = std::round(r.x + (r.width - line.width) * 0.5f);
    int prev = -1;
    for (size_t i = line.begin; i < line.end;) {
      const int gi = GlyphFor(NextCodepoint(text, i));
      const Glyph& g = glyphs_[gi];
      if (prev >= 0) pen += Kern(prev, gi) * scale;
      // A space has an empty box and gets no quad, but still moves the pen and takes part in
      // kerning.
      if (g.x1 > g.x0)
        AddQuad(pen + g.x0 * scale, baseline + g.y0 * scale, pen + g.x1 * scale,
                baseline + g.y1 * scale, g.u0, g.v0, g.u1, g.v1, label.color);
      pen += g.advance * scale;
      prev = gi;
    }
    baseline += lineHeight;
  }
}

namespace {

// The slider whose value an image shows: the image is, or lies under, a child named "Fill" of
// an object with a Slider.
const Slider* FillSlider(const SceneObject& image) {
  // Climbs the parents and takes the nearest match; a "Fill" whose parent has no Slider does not
  // end the search.
  for (const SceneObject* o = &image; o; o = o->Parent()) {
    const SceneObject* parent = o->Parent();
    if (parent && o->Name() == "Fill")
      if (const Slider* s = parent->GetBehaviour<Slider>()) return s;
  }
  return nullptr;
}

// Darkens without touching alpha, so a dimmed button stays as opaque as it was.
ColorRGBA Scaled(ColorRGBA c, float k) {
  return {c.r * k, c.g * k, c.b * k, c.a};
}

}  // namespace

// Returns the sprite's texture, uploading it on first use, or 0 if it cannot be drawn. The path is
// the key, so other pixels under a path already seen are not uploaded.
unsigned UiRenderer::PictureFor(const Sprite& sprite) {
  for (const Picture& p : pictures_)
    if (p.path == sprite.path) return p.texture;
  // The scene's reading of the sprite checked and decoded the file; its pixels go up once.
  Picture& p = pictures_.emplace_back();
  p.path = sprite.path;
  // The entry is already stored with no texture, so a sprite whose pixel count does not match its
  // size is remembered and not tried again. Widening before multiplying keeps large dimensions
  // from overflowing int.
  if (sprite.rgba.size() != size_t(sprite.width) * size_t(sprite.height) * 4) return 0;
  glGenTextures(1, &p.texture);
  glBindTexture(GL_TEXTURE_2D, p.texture);
  GLint unpack = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sprite.width, sprite.height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, sprite.rgba.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  return p.texture;
}

// Makes what is added next use this texture, where 0 means the atlas. A run with no vertices yet
// is retargeted rather than left behind, so only the last run can be empty, and consecutive
// widgets on one texture share a draw call.
void UiRenderer::UseTexture(unsigned texture) {
  if (!runs_.empty() && runs_.back().texture == texture) return;
  if (!runs_.empty() && runs_.back().first == vertices_.size())
    runs_.back().texture = texture;
  else
    runs_.push_back({vertices_.size(), texture});
}

// Folds the scales and opacities of the object and its ancestors into one transform, from the
// inside out, each scaling about the centre of its own rectangle. With a centre at 100 and a scale
// of 0.5, ox becomes 50 and sx 0.5, so a point at 120 lands at 110.
UiRenderer::Affine UiRenderer::ScaleOf(const SceneObject& object, float width, float height) const {
  constexpr float kHeldScale = 0.95f;
  Affine m;
  for (const SceneObject* o = &object; o; o = o->Parent()) {
    if (const PanelAppear* appear = o->GetBehaviour<PanelAppear>()) m.opacity *= appear->Opacity();
    Vec3 s = o->GetNode().LocalScale();
    const Button* button = o->GetBehaviour<Button>();
    const bool held = button && button->Pressed() && pointerInside_;
    // Most of the time nothing scales here, and the layout need not be worked out. Opacity was
    // multiplied in above, so a fading panel without a scale still counts.
    if (s.x == 1 && s.y == 1 && !held) continue;
    const Rect r = LayoutRect(*o, width, height);
    // A pressed button shrinks only while the pointer is over it, so dragging off it lets it
    // spring back.
    if (held && r.Contains(pointerX_, pointerY_)) {
      s.x *= kHeldScale;
      s.y *= kHeldScale;
    }
    const float cx = r.x + r.width * 0.5f, cy = r.y + r.height * 0.5f;
    // p -> c + s (p - c), applied after what the inner objects did.
    m = {cx + s.x * (m.ox - cx), cy + s.y * (m.oy - cy), s.x * m.sx, s.y * m.sy, m.opacity};
  }
  return m;
}

void UiRenderer::DrawWidgets(Scene& scene, float width, float height) {
  const SceneObject* placed = nullptr;
  ForEachDrawnWidget(scene, [&](SceneObject& o, Widget& widget) {
    // An object may carry several widgets; its transform is worked out once for those visited in a
    // row.
    if (placed != &o) {
      affine_ = ScaleOf(o, width, height);
      placed = &o;
    }
    if (auto* image = dynamic_cast<Image*>(&widget)) {
      const Rect r = image->ScreenRect(width, height);
      float fill = image->fillAmount;
      bool fromRight = false;
      if (const Slider* s = FillSlider(o)) {
        // Fills grow from the slider's centre outwards when they sit on one half of it (the
        // two-sided bar), else from the left.
        fill *= s->Shown();
        const Rect sr = s->ScreenRect(width, height);
        const float centre = sr.x + sr.width * 0.5f;
        // True when the image lies in the left half of the slider, with half a pixel of tolerance.
        // For a slider from 0 to 200, an image from 0 to 100 fills from its right edge towards the
        // left, and one from 100 to 200 fills from its left edge.
        fromRight = r.x + r.width <= centre + 0.5f && r.x < centre - 0.5f;
      }
      ColorRGBA c = image->color;
      if (const Button* button = o.GetBehaviour<Button>()) {
        // A button that is not interactable is dimmed whatever the pointer does. The hover test
        // uses the image's rectangle before affine_ is applied.
        if (!button->interactable) {
          c = Scaled(c, 0.6f);
        } else if (pointerInside_ && r.Contains(pointerX_, pointerY_)) {
          c = Scaled(c, pointerDown_ ? 0.75f : 0.9f);
        }
      }
      const float w = r.width * fill;
      if (image->sprite) {
        const unsigned texture = PictureFor(*image->sprite);
        // AddQuad has none of AddRect's checks, so empty and invisible pictures are stopped here.
        // The return leaves only this widget.
        if (!texture || w <= 0 || c.a <= 0) return;
        UseTexture(texture);
        // The texture coordinates shrink along with the width, so a partial fill crops the picture
        // instead of squeezing it: a fill of 0.25 shows its left quarter, or its right quarter
        // when filling from the right.
        if (fromRight)
          AddQuad(r.x + r.width - w, r.y, r.x + r.width, r.y + r.height, 1 - fill, 0, 1, 1, c);
        else
          AddQuad(r.x, r.y, r.x + w, r.y + r.height, 0, 0, fill, 1, c);
        // AddRect and AddText do not choose a texture themselves and rely on the atlas being
        // current.
        UseTexture(0);
        return;
      }
      if (fromRight)
        AddRect(r.x + r.width - w, r.y, r.x + r.width, r.y + r.height, c);
      else
        AddRect(r.x, r.y, r.x + w, r.y + r.height, c);
    } else if (auto* label = dynamic_cast<TextLabel*>(&widget)) {
      AddText(*label, label->ScreenRect(width, height));
    } else if (auto* slider = dynamic_cast<Slider*>(&widget)) {
      // A slider made of images shows itself through them; a bare one draws a track and its
      // value filled from the left.
      if (o.GetBehaviourInChildren<Image>()) return;
      const Rect r = slider->ScreenRect(width, height);
      AddRect(r.x, r.y, r.x + r.width, r.y + r.height, {0, 0, 0, 0.35f});
      AddRect(r.x, r.y, r.x + r.width * slider->Shown(), r.y + r.height, {1, 1, 1, 1});
    }
  });
}

// Builds the frame's vertices first and touches the drawing state only if there are any. The early
// returns leave drawCalls_ at 0.
void UiRenderer::Render(Scene& scene, int width, int height) {
  drawCalls_ = 0;
  vertices_.clear();
  runs_.clear();
  if (!program_ || width <= 0 || height <= 0) return;
  // Opens the first run at vertex 0, so rectangles and text added before any picture belong to a
  // run.
  UseTexture(0);
  DrawWidgets(scene, static_cast<float>(width), static_cast<float>(height));
  if (vertices_.empty()) return;

  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Only the number grows here; the store is allocated anew below each frame anyway. From 3072
  // vertices, a frame of 4000 raises it to 6144.
  if (vertices_.size() > vboCapacity_) {
    while (vboCapacity_ < vertices_.size())
      vboCapacity_ *= 2;
  }
  // Orphaning the store lets the driver keep the last frame's copy in flight.
  glBufferData(GL_ARRAY_BUFFER, vboCapacity_ * sizeof(Vertex), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, vertices_.size() * sizeof(Vertex), vertices_.data());

  // These three switches are put back at the end. The blend function and the viewport stay as set
  // here, so whatever draws next must set its own.
  const GLboolean blend = glIsEnabled(GL_BLEND), depth = glIsEnabled(GL_DEPTH_TEST),
                  cull = glIsEnabled(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha is blended with a factor of one so the target keeps its opacity: half-transparent over
  // opaque gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Every vertex has the same depth and the order of drawing decides what is on top. Culling is
  // off as well, so a mirrored scale does not make quads vanish.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glViewport(0, 0, width, height);
  glUseProgram(program_);
  glUniform2f(screenLoc_, static_cast<float>(width), static_cast<float>(height));
  glActiveTexture(GL_TEXTURE0);
  for (size_t i = 0; i < runs_.size(); ++i) {
    // A run stores only its start; it ends where the next one begins, or at the last vertex.
    const size_t end = i + 1 < runs_.size() ? runs_[i + 1].first : vertices_.size();
    // The switch back to the atlas after a final picture leaves an empty run, which should not
    // count as a draw call.
    if (end == runs_[i].first) continue;
    glBindTexture(GL_TEXTURE_2D, runs_[i].texture ? runs_[i].texture : atlas_);
    glUniform1i(pictureLoc_, runs_[i].texture ? 1 : 0);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(runs_[i].first),
                 static_cast<GLsizei>(end - runs_[i].first));
    ++drawCalls_;
  }

  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (!blend) glDisable(GL_BLEND);
  if (depth) glEnable(GL_DEPTH_TEST);
  if (cull) glEnable(GL_CULL_FACE);
}

}  // namespace platform::gl
