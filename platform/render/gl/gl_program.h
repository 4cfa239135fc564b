#pragma once
// Compiling and linking OpenGL programs, with the driver's log in the error: shared by the scene
// and interface renderers.
#include "platform/compute/gl/gl_api.h"

#include <string>

namespace platform::gl {

// The source as the current context reads it: as written for OpenGL 3.3 core natively; in the
// browser with OpenGL ES 3.00's version line and default precisions in place of the first line.
std::string ForThisContext(const std::string& source);
// One stage from its source (through ForThisContext); 0 with "<what>: the shader does not compile:"
// and the log.
GLuint CompileShader(GLenum kind, const std::string& source, const std::string& what,
                     std::string& error);
// A program from two compiled stages, which are deleted either way; 0 with "<what>: the shaders
// do not link:" and the log.
GLuint LinkProgram(GLuint vertex, GLuint fragment, const std::string& what, std::string& error);

}  // namespace platform::gl
