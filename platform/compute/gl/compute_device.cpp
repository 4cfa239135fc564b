/*
 * Runs kernels as OpenGL compute programs, building each on its first dispatch and keeping it
 * under the shader's path and the kernel's name. Init must succeed before Dispatch, with a context
 * current. A dispatch checks the bindings, attaches the mirrors of buffers and textures to the
 * units chosen when the program was built, runs the groups and flags the buffers' device copies as
 * newer. GetData pulls a buffer back before copying it out, which is how kernel results reach the
 * host.
 */
#include "platform/compute/gl/compute_device.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>

#include "platform/compute/gl/gl_mirror.h"

namespace platform::gl {

namespace {

std::string Log(GLuint object, bool program) {
  GLint length = 0;
  if (program)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // The reported length counts the closing null and is 0 when there is no log. Keeping at least
  // one byte leaves a valid empty C string, and returning through c_str() cuts the text at the
  // null.
  std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
  if (program)
    glGetProgramInfoLog(object, length, nullptr, log.data());
  else
    glGetShaderInfoLog(object, length, nullptr, log.data());
  return log.c_str();
}

// The kernel's name stands for main(): one file holds several kernels, each compiled alone.
std::string KernelSource(const std::string& source, const std::string& kernel) {
  const std::string define = "#define " + kernel + " main\n";
  const size_t version = source.find("#version");
  if (version == std::string::npos) return "#version 430 core\n" + define + source;
  const size_t eol = source.find('\n', version);
  if (eol == std::string::npos) return source + "\n" + define;
  return source.substr(0, eol + 1) + define + "#line 2\n" + source.substr(eol + 1);
}

}  // namespace

ComputeDevice::~ComputeDevice() {
  // Deleting programs is a GL call, so the context they were built in must still be current here
  // if any were built.
  for (auto& [key, p] : programs_)
    if (p.id) glDeleteProgram(p.id);
}

int ComputeDevice::ContextVersion() {
  // The version can only be asked of a current context, so 0 stands for having none. Otherwise it
  // is ten times the major version plus the minor: 4.3 gives 43.
  if (!SDL_GL_GetCurrentContext()) return 0;
  return epoxy_gl_version();
}

bool ComputeDevice::Init(std::string& error) {
  const int v = ContextVersion();
  if (v < 43) {
    error = v == 0 ? "no OpenGL context is current"
                   : "compute shaders need OpenGL 4.3; this context is " + std::to_string(v / 10) +
                         "." + std::to_string(v % 10);
    return false;
  }
  programs_.reserve(8);
  key_.reserve(128);
  ready_ = true;
  return true;
}

bool ComputeDevice::CreateTexture(RenderTexture& texture, std::string& error) {
  if (!texture.Create(error)) return false;
  // The host storage has to exist before the device's copy is made from it.
  MirrorTexture(texture);
  return true;
}

bool ComputeDevice::CopyTexture(const RenderTexture& from, RenderTexture& to, std::string& error) {
  if (!CheckCopy(from, to, error)) return false;
  // The host's texels follow too, so either side can be read afterwards.
  std::copy_n(from.Texels(), from.FloatCount(), to.Texels());
  to.MarkChanged();
  const GLuint src = MirrorTexture(from);
  const GLuint dst = MirrorTextureStorage(to);
  glCopyImageSubData(src, GL_TEXTURE_2D, 0, 0, 0, 0, dst, GL_TEXTURE_2D, 0, 0, 0, 0, from.Width(),
                     from.Height(), 1);
  return true;
}

ComputeDevice::Program* ComputeDevice::ProgramFor(const ComputeShader& shader, int32_t kernel,
                                                  std::string& error) {
  const std::string& name = shader.Kernels()[static_cast<size_t>(kernel)];
  // key_ is a member so that its storage is reused: once it has grown enough, looking up a built
  // program allocates nothing for the key.
  key_.assign(shader.path);
  key_ += ':';
  key_ += name;
  auto it = programs_.find(key_);
  // Only programs that got through all the steps below are stored, so a kernel that failed is
  // compiled again on its next dispatch. The key leaves out the source: new text under the same
  // path still finds the old program.
  if (it != programs_.end()) return &it->second;

  const std::string text = KernelSource(shader.source, name);
  const char* src = text.c_str();
  const GLuint s = glCreateShader(GL_COMPUTE_SHADER);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    error = shader.path + ": kernel " + name + " does not compile:\n" + Log(s, false);
    glDeleteShader(s);
    return nullptr;
  }
  const GLuint p = glCreateProgram();
  glAttachShader(p, s);
  glLinkProgram(p);
  // GL keeps an attached shader until its program goes, so it can be given up here whether or not
  // the link worked.
  glDeleteShader(s);
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    error = shader.path + ": kernel " + name + " does not link:\n" + Log(p, true);
    glDeleteProgram(p);
    return nullptr;
  }
  Program prog;
  prog.id = p;
  // Storage blocks by name, each on a binding point of its own.
  GLint blocks = 0;
  glGetProgramInterfaceiv(p, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
  for (GLint i = 0; i < blocks; ++i) {
    char n[128];
    glGetProgramResourceName(p, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), sizeof n, nullptr,
                             n);
    // The unit is the number of blocks gathered so far, so three blocks get 0, 1 and 2 whatever
    // bindings the source declares.
    const auto unit = static_cast<uint32_t>(prog.buffers.size());
    glShaderStorageBlockBinding(p, static_cast<GLuint>(i), unit);
    prog.buffers.push_back({n, i, unit});
  }
  GLint uniforms = 0;
  glGetProgramiv(p, GL_ACTIVE_UNIFORMS, &uniforms);
  // glUniform1i writes to the program in use, so it must be current while image units are
  // assigned. The values stay with the program, so once is enough.
  glUseProgram(p);
  for (GLint i = 0; i < uniforms; ++i) {
    char n[128];
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(p, static_cast<GLuint>(i), sizeof n, nullptr, &size, &type, n);
    const GLint loc = glGetUniformLocation(p, n);
    if (type == GL_IMAGE_2D) {
      // Image units are numbered apart from storage binding points, so both may start at 0.
      const auto unit = static_cast<uint32_t>(prog.images.size());
      glUniform1i(loc, static_cast<GLint>(unit));
      prog.images.push_back({n, loc, unit});
    } else if (type == GL_FLOAT) {
      prog.floats.push_back({n, loc, 0});
    } else {
      error = shader.path + ": kernel " + name + ": uniform '" + n +
              "' is of a kind the host does not bind (floats and image2D only)";
      glUseProgram(0);
      glDeleteProgram(p);
      return nullptr;
    }
  }
  glUseProgram(0);
  return &programs_.emplace(key_, std::move(prog)).first->second;
}

bool ComputeDevice::Dispatch(ComputeShader& shader, int32_t kernel, int32_t groupsX,
                             int32_t groupsY, int32_t groupsZ, std::string& error) {
  if (!ready_) {
    error = "the OpenGL compute device is not initialised";
    return false;
  }
  if (!CheckDispatch(shader, kernel, groupsX, groupsY, groupsZ, error)) return false;
  Program* p = ProgramFor(shader, kernel, error);
  if (!p) return false;
  const std::string& name = shader.Kernels()[static_cast<size_t>(kernel)];
  // Every resource the kernel uses must be bound, as the CPU twins insist too.
  for (const Resource& r : p->buffers) {
    if (!shader.GetBuffer(kernel, r.name)) {
      error = shader.path + ": kernel " + name + ": no buffer bound as " + r.name;
      return false;
    }
  }
  for (const Resource& r : p->images) {
    const RenderTexture* t = shader.GetTexture(kernel, r.name);
    if (!t || !t->IsCreated()) {
      error = shader.path + ": kernel " + name + ": no created texture bound as " + r.name;
      return false;
    }
    if (!t->EnableRandomWrite()) {
      error = shader.path + ": kernel " + name + ": the texture bound as " + r.name +
              " has no random write access";
      return false;
    }
  }
  // Everything that can refuse the dispatch has run by now, so the steps below may dereference the
  // bindings and need no way to undo GL state.
  glUseProgram(p->id);
  for (const Resource& r : p->buffers) {
    ComputeBuffer* b = shader.GetBuffer(kernel, r.name);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, r.unit, MirrorBuffer(*b));
  }
  for (const Resource& r : p->images) {
    const RenderTexture* t = shader.GetTexture(kernel, r.name);
    glBindImageTexture(r.unit, MirrorTexture(*t), 0, GL_FALSE, 0, GL_READ_WRITE,
                       InternalFormat(t->Format()));
  }
  for (const Resource& r : p->floats) {
    // A float that was not set goes in as 0. Skipping it would leave the value of an earlier
    // dispatch in the program.
    float v = 0;
    shader.GetFloat(r.name, v);
    glUniform1f(r.location, v);
  }
  // Zero groups pass CheckDispatch; the GL call is skipped and the dispatch still succeeds.
  if (groupsX > 0 && groupsY > 0 && groupsZ > 0)
    glDispatchCompute(static_cast<GLuint>(groupsX), static_cast<GLuint>(groupsY),
                      static_cast<GLuint>(groupsZ));
  // GL does not order shader writes with later reads by itself. These bits make them visible to
  // later kernels, image access, texture fetches and buffer reads back to the host.
  glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT |
                  GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT);
  // Nothing records which blocks the kernel wrote, so all its buffers are flagged. MarkChanged
  // clears the flag when the host writes again.
  for (const Resource& r : p->buffers)
    shader.GetBuffer(kernel, r.name)->Mirror().deviceNewer = true;
  for (const Resource& r : p->images)
    glBindImageTexture(r.unit, 0, 0, GL_FALSE, 0, GL_READ_WRITE, GL_R32F);
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, 0);
  glUseProgram(0);
  return true;
}

void ComputeDevice::GetData(ComputeBuffer& buffer, std::span<float> out) {
  // The base version copies from the host's floats, which are stale after a kernel wrote the
  // buffer, so the pull has to come first.
  PullBuffer(buffer);
  platform::ComputeDevice::GetData(buffer, out);
}

}  // namespace platform::gl
