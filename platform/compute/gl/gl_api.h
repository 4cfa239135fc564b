#pragma once
// The OpenGL the backends draw through: libepoxy's loader natively, OpenGL ES 3.0 (WebGL2) in the
// browser, whose calls the renderers keep to.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace platform::gl {

// The current context's identity, for telling a copy made on another context from ours.
void* CurrentContext();

}  // namespace platform::gl
