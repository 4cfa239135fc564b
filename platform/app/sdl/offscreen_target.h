#pragma once
// Frames of a size of their own on the window's OpenGL context: what a picture is drawn into
// (platform::sdl::Window::BeginPicture) and what the OpenGL backends' tests draw into and read
// back.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::sdl {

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

}  // namespace platform::sdl
