#include "platform/render/gl/gl_program.h"

#include <algorithm>

namespace platform::gl {

GLuint CompileShader(GLenum kind, const std::string& source, const std::string& what,
                     std::string& error) {
  const GLuint s = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return s;
  GLint length = 0;
  glGetShaderiv(s, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(s, length, nullptr, log.data());
  error = what + ": the shader does not compile:\n" + log.c_str();
  glDeleteShader(s);
  return 0;
}

GLuint LinkProgram(GLuint vertex, GLuint fragment, const std::string& what, std::string& error) {
  const GLuint p = glCreateProgram();
  glAttachShader(p, vertex);
  glAttachShader(p, fragment);
  glLinkProgram(p);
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
