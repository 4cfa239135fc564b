#pragma once
// The OpenGL copies of the host's render textures and compute buffers, on the current context:
// made on first use, uploaded again only when the host's version moved on, and deleted on that
// context once the host object goes. Shared by the compute device and the scene renderer, which
// draw on the same context.
#include "platform/compute/gl/gl_api.h"

#include "platform/compute/compute_buffer.h"
#include "platform/compute/render_texture.h"

namespace platform::gl {

// The texture holding the texels as they are now (GL_R32F or GL_RGBA32F, linear filtering,
// clamped at the edges); 0 when the texture is not created.
GLuint MirrorTexture(const RenderTexture& texture);
// The same without uploading: the caller fills the texture on the device (a copy into it) and
// the mirror then counts as holding `texture`'s current version.
GLuint MirrorTextureStorage(const RenderTexture& texture);
GLenum InternalFormat(RenderTextureFormat format);

#ifndef __EMSCRIPTEN__
// The shader storage buffer holding the buffer's values; uploaded when the host's copy is newer.
GLuint MirrorBuffer(const ComputeBuffer& buffer);
// Reads a buffer a kernel wrote back into the host's copy (waits for the kernel).
void PullBuffer(ComputeBuffer& buffer);
#endif

// Deletes the copies whose host objects went, where their context is the current one.
void DeleteReleasedMirrors();

}  // namespace platform::gl
