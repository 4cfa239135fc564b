#pragma once
// Compiling and linking OpenGL programs, with the driver's log in the error: shared by the scene
// and interface renderers.
#include <epoxy/gl.h>

#include <string>

namespace platform::gl {

// One stage from its source; 0 with "<what>: the shader does not compile:" and the log.
GLuint CompileShader(GLenum kind, const std::string& source, const std::string& what,
                     std::string& error);
// A program from two compiled stages, which are deleted either way; 0 with "<what>: the shaders
// do not link:" and the log.
GLuint LinkProgram(GLuint vertex, GLuint fragment, const std::string& what, std::string& error);

}  // namespace platform::gl
