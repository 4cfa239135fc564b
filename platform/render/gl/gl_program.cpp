/*
 * Turns shader text into linked OpenGL programs: CompileShader adapts and compiles one stage, then
 * LinkProgram consumes two such stages. Both need a current context, and success leaves the error
 * string untouched.
 */
#include "platform/render/gl/gl_program.h"

#include <algorithm>
#include <string_view>

namespace platform::gl {

std::string ForThisContext(const std::string& source) {
#ifdef __EMSCRIPTEN__
  // The shaders are written for OpenGL 3.3 core, with inputs and outputs at explicit locations,
  // which OpenGL ES 3.00 reads the same once it has a version of its own and default precisions.
  static constexpr std::string_view kDesktop = "#version 330 core";
  static constexpr std::string_view kPrelude =
      "#version 300 es\nprecision highp float;\nprecision highp int;\n"
      "precision highp sampler2D;\nprecision highp sampler2DArray;\n";
  if (source.compare(0, kDesktop.size(), kDesktop) == 0)
    return std::string(kPrelude) + source.substr(source.find('\n') + 1);
#endif
  return source;
}

GLuint CompileShader(GLenum kind, const std::string& source, const std::string& what,
                     std::string& error) {
  const GLuint s = glCreateShader(kind);
  // Kept in a named variable because the pointer below must stay valid until glShaderSource has
  // copied the text.
  const std::string ours = ForThisContext(source);
  const char* text = ours.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return s;
  GLint length = 0;
  glGetShaderiv(s, GL_INFO_LOG_LENGTH, &length);
  // The reported length counts the terminator and is 0 without a log; one byte at least keeps the
  // buffer a valid string.
  std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(s, length, nullptr, log.data());
  // Going through c_str() stops at the terminator, keeping trailing null bytes out of the message.
  error = what + ": the shader does not compile:\n" + log.c_str();
  glDeleteShader(s);
  return 0;
}

GLuint LinkProgram(GLuint vertex, GLuint fragment, const std::string& what, std::string& error) {
  const GLuint p = glCreateProgram();
  glAttachShader(p, vertex);
  glAttachShader(p, fragment);
  glLinkProgram(p);
  // Attached shaders are only marked for deletion here; they go when the program does.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (ok) return p;
  GLint length = 0;
  glGetProgramiv(p, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
  glGetProgramInfoLog(p, length, nullptr, log.data());
  error = what + ": the shaders do not link:\n" + log.c_str();
  glDeleteProgram(p);
  return 0;
}

}  // namespace platform::gl
