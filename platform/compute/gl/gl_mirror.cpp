/*
 * Keeps one GL object for each host texture or buffer and brings it up to date on request by
 * comparing the version stored in its GpuMirror with the host's. An object is made, or made anew,
 * when the mirror has no id or belongs to another context. When a mirror is released, its id only
 * joins a queue, which the next mirror call that gets as far as needing an object empties on the
 * current context. Buffers also travel the other way, through PullBuffer, while textures are only
 * ever uploaded.
 */
#include "platform/compute/gl/gl_mirror.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/html5_webgl.h>

#include <cstdint>
#else
#include <SDL.h>
#endif

#include <vector>

namespace platform::gl {

void* CurrentContext() {
#ifdef __EMSCRIPTEN__
  return reinterpret_cast<void*>(static_cast<intptr_t>(emscripten_webgl_get_current_context()));
#else
  return SDL_GL_GetCurrentContext();
#endif
}

namespace {

struct Released {
  GLuint id;
  void* context;
  bool texture;
};

// Ids wait here because a mirror may be released while another context, or none, is current, and a
// GL delete acts on the current one. The room reserved for 64 entries survives clear(), so smaller
// batches never allocate.
std::vector<Released>& ReleasedList() {
  static std::vector<Released> list = [] {
    std::vector<Released> v;
    v.reserve(64);
    return v;
  }();
  return list;
}

void ReleaseTexture(uint32_t id, void* context) {
  ReleasedList().push_back({id, context, true});
}
#ifndef __EMSCRIPTEN__
void ReleaseBuffer(uint32_t id, void* context) {
  ReleasedList().push_back({id, context, false});
}
#endif

// A copy made on another context (a closed window's, a test's earlier one) is not ours to use.
bool OnCurrentContext(const GpuMirror& m) {
  return m.id != 0 && m.context == CurrentContext();
}

GLuint EnsureTexture(const RenderTexture& t) {
  GpuMirror& m = t.Mirror();
  if (OnCurrentContext(m)) return m.id;
  // An id from another context may name an unrelated object here, so it is forgotten, not deleted.
  m = {};
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  const bool one = t.Format() == RenderTextureFormat::kRFloat;
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(InternalFormat(t.Format())), t.Width(),
               t.Height(), 0, one ? GL_RED : GL_RGBA, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  m.id = id;
  m.context = CurrentContext();
  m.release = ReleaseTexture;
  // Host versions start at 1, so 0 never matches and MirrorTexture uploads the texels on first
  // use.
  m.version = 0;
  return id;
}

}  // namespace

GLenum InternalFormat(RenderTextureFormat format) {
  return format == RenderTextureFormat::kRFloat ? GL_R32F : GL_RGBA32F;
}

GLuint MirrorTextureStorage(const RenderTexture& t) {
  if (!t.IsCreated()) return 0;
  DeleteReleasedMirrors();
  const GLuint id = EnsureTexture(t);
  // Set before the caller has filled the texture: from here a MirrorTexture call leaves the
  // device's content alone until the host's version moves again.
  t.Mirror().version = t.Version();
  return id;
}

GLuint MirrorTexture(const RenderTexture& t) {
  if (!t.IsCreated()) return 0;
  DeleteReleasedMirrors();
  const GLuint id = EnsureTexture(t);
  GpuMirror& m = t.Mirror();
  if (m.version != t.Version()) {
    glBindTexture(GL_TEXTURE_2D, id);
    // Rows of floats are packed without padding, and 4 fits every width. With 8, a one-channel row
    // of 3 texels (12 bytes) would be read as 16 and the rows after it would shift.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const bool one = t.Format() == RenderTextureFormat::kRFloat;
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.Width(), t.Height(), one ? GL_RED : GL_RGBA, GL_FLOAT,
                    t.Texels());
    m.version = t.Version();
  }
  return id;
}

// WebGL2 has no shader storage buffers: kernels run on the CPU there.
#ifndef __EMSCRIPTEN__
GLuint MirrorBuffer(const ComputeBuffer& b) {
  DeleteReleasedMirrors();
  GpuMirror& m = b.Mirror();
  const GLsizeiptr bytes = static_cast<GLsizeiptr>(b.FloatCount() * sizeof(float));
  if (!OnCurrentContext(m)) {
    // This also clears deviceNewer: what a kernel wrote on another context is not carried over,
    // and the new buffer starts from the host's values.
    m = {};
    GLuint id = 0;
    glGenBuffers(1, &id);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, id);
    glBufferData(GL_SHADER_STORAGE_BUFFER, bytes, b.Data().data(), GL_DYNAMIC_COPY);
    m.id = id;
    m.context = CurrentContext();
    m.release = ReleaseBuffer;
    m.version = b.Version();
    return id;
  }
  // While the device holds newer values, an upload would overwrite the kernel's results with older
  // ones, so it is held back even if the host's version moved.
  if (!m.deviceNewer && m.version != b.Version()) {
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, m.id);
    glBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, bytes, b.Data().data());
    m.version = b.Version();
  }
  return m.id;
}

void PullBuffer(ComputeBuffer& b) {
  GpuMirror& m = b.Mirror();
  if (!m.deviceNewer || !OnCurrentContext(m)) return;
  glBindBuffer(GL_SHADER_STORAGE_BUFFER, m.id);
  glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0,
                     static_cast<GLsizeiptr>(b.FloatCount() * sizeof(float)), b.Data().data());
  glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
  // The two copies agree again, at a version of their own.
  b.MarkChanged();
  // Recording the new version keeps the next MirrorBuffer from uploading the values just read.
  m.version = b.Version();
}
#endif

void DeleteReleasedMirrors() {
  auto& list = ReleasedList();
  if (list.empty()) return;
  void* current = CurrentContext();
  for (const Released& r : list) {
    if (r.context != current) continue;  // that context is gone, and its objects with it
    if (r.texture)
      glDeleteTextures(1, &r.id);
    else
      glDeleteBuffers(1, &r.id);
  }
  list.clear();
}

}  // namespace platform::gl
