#include "platform/render/gl/scene_renderer.h"

#include "platform/render/gl/gl_program.h"

#include "platform/compute/gl/gl_mirror.h"

#include "platform/compute/gl/gl_api.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <unordered_map>

#include "platform/core/node.h"
#include "platform/io/atomic_file.h"
#include "platform/math/mat4.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/shader.h"
#include "platform/render/skinned_mesh_renderer.h"

#if RUNNER_HAS_PARTICLES
#include "platform/particles/particle_emitter.h"
#endif

namespace platform::gl {

namespace {

// Interleaved vertex: position, normal, uv, colour.
constexpr int kVertexFloats = 3 + 3 + 2 + 4;
constexpr GLsizei kVertexStride = kVertexFloats * sizeof(float);
// Per placement: the model matrix, the three toon colours (main, highlight, shadow), then the
// weight of a one-shape mesh's blend shape (0 to 1) and room to keep the records aligned.
constexpr int kPlacementFloats = 16 + 12 + 4;
constexpr GLsizei kPlacementStride = kPlacementFloats * sizeof(float);
constexpr GLuint kPlacementAttributes = 4 + 3 + 1;  // from location 4
// A one-shape mesh's blend shape, beside its vertices: position and normal offsets, at
// locations 12 and 13 (left off, so reading 0, for other meshes).
constexpr int kMorphFloats = 3 + 3;
constexpr GLuint kMorphLocation = 12;
// Per particle: position and size, colour, velocity and rotation.
constexpr int kParticleFloats = 12;

enum ProgramKind {
  kToon,
  kToonRoad,
  kWater,
  kUnlit,
  kClouds,
  kSky,
  kParticle,
  kGrass,
  kDeck,
  kProgramCount
};

struct ProgramFiles {
  const char* shader;  // the material shader name it draws
  const char* vert;
  const char* frag;
};
constexpr ProgramFiles kPrograms[kProgramCount] = {
    {"Toon", "mesh.vert", "toon.frag"},
    {"ToonRoad", "mesh.vert", "toon_road.frag"},
    {"Water", "mesh.vert", "water.frag"},
    {"Unlit", "mesh.vert", "unlit.frag"},
    {"Clouds", "mesh.vert", "clouds.frag"},
    {"GradientSky", "sky.vert", "sky.frag"},
    {"Particle", "particle.vert", "particle.frag"},
    {"Grass", "grass.vert", "grass.frag"},  // the lawn's grass, reading its mask texture
    {nullptr, "sky.vert", "deck.frag"}};    // the cloud deck laid over the sky
// The cloud deck is drawn at this fraction of the screen's width and height: soft noise loses
// nothing, and a software rasteriser shades a ninth of the fragments.
constexpr int kDeckDivisor = 3;
// The programs that read the three toon colours per instance, as DrawList::ColorsPerInstance
// says of their shaders; the others read them as uniforms.
bool ColorsPerInstance(int kind) {
  return kind == kToon || kind == kToonRoad || kind == kUnlit;
}
// Cloud layers are seen from below and from above: both faces draw.
bool TwoSided(int kind) {
  return kind == kClouds;
}

// The per-frame block every shader reads (std140).
struct FrameBlock {
  float viewProj[16];
  float cameraPos[4];
  float lightDir[4];
  float fogColor[4];
  float fogParams[4];
  float ambient[4];
  float cameraRight[4];
  float cameraUp[4];
  float cameraForward[4];
};

struct MaterialUniform {
  int32_t id;  // property id
  GLint location;
  bool color;
};

struct Program {
  GLuint id = 0;
  std::vector<MaterialUniform> props;
  std::vector<MaterialUniform> textures;  // sampler2D properties; `location` is the unit
  GLint stretch = -1;
  GLint stretchTime = -1;
  GLint deckOn = -1;  // the sky's: whether the cloud deck's picture is laid over it
};

// The texture unit the cloud deck's picture is read from, apart from the materials' textures.
constexpr GLint kDeckUnit = 7;

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0, morphVbo = 0;
  uint64_t version = 0;
  size_t vertices = 0, indices = 0;
  uint64_t lastUsed = 0;
};

struct DeformedMesh {
  GpuMesh gpu;
  const Mesh* mesh = nullptr;
  std::vector<float> weights;
};

// The most a shader file may hold: the shipped ones are a few kilobytes.
constexpr size_t kMaxShaderBytes = size_t{1} << 20;

// A shader file's text; false with the reason (a folder, a FIFO, too large, empty), not naming
// the file, which the caller does its own way.
bool ReadText(const std::filesystem::path& file, std::string& out, std::string& reason) {
  ReadResult read = ReadWholeFile(file, kMaxShaderBytes);
  if (!read.ok) {
    reason = read.reason;
    return false;
  }
  if (read.bytes.find_first_not_of(" \t\r\n") == std::string::npos) {
    reason = "it is empty";
    return false;
  }
  out = std::move(read.bytes);
  return true;
}

// A shader file with its `#include "name"` lines replaced by those files of the same folder.
bool LoadSource(const std::filesystem::path& dir, const std::string& name, std::string& out,
                std::string& error) {
  std::string text, reason;
  const std::filesystem::path file = dir / name;
  if (!ReadText(file, text, reason)) {
    error = file.string() + ": the shader file cannot be read: " + reason;
    return false;
  }
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  out.clear();
  while (std::getline(lines, line)) {
    ++number;
    const size_t at = line.find("#include");
    if (at != std::string::npos && line.find_first_not_of(" \t") == at) {
      const size_t open = line.find('"', at);
      const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
      if (close == std::string::npos) {
        error = file.string() + ":" + std::to_string(number) + ": an include needs a quoted name";
        return false;
      }
      const std::filesystem::path included = dir / line.substr(open + 1, close - open - 1);
      std::string body;
      if (!ReadText(included, body, reason)) {
        error = included.string() + ": the shader file (included by " + file.string() +
                ") cannot be read: " + reason;
        return false;
      }
      out += body;
      out += "\n#line " + std::to_string(number + 1) + "\n";
      continue;
    }
    out += line;
    out += '\n';
  }
  return true;
}

bool Build(const std::filesystem::path& dir, const ProgramFiles& files, Program& out,
           std::string& error) {
  std::string vs, fs;
  if (!LoadSource(dir, files.vert, vs, error) || !LoadSource(dir, files.frag, fs, error))
    return false;
  const GLuint v = CompileShader(GL_VERTEX_SHADER, vs, (dir / files.vert).string(), error);
  if (!v) return false;
  const GLuint f = CompileShader(GL_FRAGMENT_SHADER, fs, (dir / files.frag).string(), error);
  if (!f) {
    glDeleteShader(v);
    return false;
  }
  const GLuint p = LinkProgram(
      v, f, (dir / files.vert).string() + " with " + (dir / files.frag).string(), error);
  if (!p) return false;
  out.id = p;
  const GLuint block = glGetUniformBlockIndex(p, "Frame");
  if (block != GL_INVALID_INDEX) glUniformBlockBinding(p, block, 0);
  // Every float or colour uniform but the renderer's own ("u" and a capital: uStretch) is a
  // property: the material's when it has one of that name, else the shader globals' float or
  // keyword of that name ("WindPower", "_WINDDEBUGVIEW_ON").
  GLint count = 0;
  glGetProgramiv(p, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[128];
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(p, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
    if (name[0] == 'u' && name[1] >= 'A' && name[1] <= 'Z') continue;
    if (type == GL_SAMPLER_2D) {
      // A texture property: a render texture the material holds (platform/compute).
      const auto unit = static_cast<GLint>(out.textures.size());
      glUseProgram(p);
      glUniform1i(glGetUniformLocation(p, name), unit);
      glUseProgram(0);
      out.textures.push_back({PropertyToId(name), unit, false});
      continue;
    }
    if (type != GL_FLOAT_VEC4 && type != GL_FLOAT) continue;
    out.props.push_back({PropertyToId(name), glGetUniformLocation(p, name), type == GL_FLOAT_VEC4});
  }
  out.stretch = glGetUniformLocation(p, "uStretch");
  out.stretchTime = glGetUniformLocation(p, "uStretchTime");
  out.deckOn = glGetUniformLocation(p, "uDeckOn");
  if (const GLint deck = glGetUniformLocation(p, "uDeck"); deck >= 0) {
    glUseProgram(p);
    glUniform1i(deck, kDeckUnit);
    glUseProgram(0);
  }
  return true;
}

void SetVec4(float* out, float x, float y, float z, float w) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
}

void SetupMeshAttributes() {
  const auto offset = [](int floats) {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(floats * sizeof(float)));
  };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexStride, offset(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kVertexStride, offset(3));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kVertexStride, offset(6));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, kVertexStride, offset(8));
  for (GLuint i = 0; i < kPlacementAttributes; ++i) {
    glEnableVertexAttribArray(4 + i);
    glVertexAttribDivisor(4 + i, 1);
  }
}

void Interleave(const Mesh& m, const std::vector<Vec3>* positions, const std::vector<Vec3>* normals,
                std::vector<float>& out) {
  const size_t n = m.VertexCount();
  out.resize(n * kVertexFloats);
  const auto& pos = positions ? *positions : m.Positions();
  const auto& nor = normals ? *normals : m.Normals();
  for (size_t i = 0; i < n; ++i) {
    float* v = &out[i * kVertexFloats];
    const Vec3 p = pos[i];
    const Vec3 nn = i < nor.size() ? nor[i] : Vec3::Up();
    const TexCoord uv = i < m.Uvs().size() ? m.Uvs()[i] : TexCoord{};
    const ColorRGBA c = i < m.Colors().size() ? m.Colors()[i] : ColorRGBA::White();
    const float values[kVertexFloats] = {p.x,  p.y,  p.z, nn.x, nn.y, nn.z,
                                         uv.u, uv.v, c.r, c.g,  c.b,  c.a};
    std::memcpy(v, values, sizeof values);
  }
}

void DeleteGpu(GpuMesh& g) {
  glDeleteVertexArrays(1, &g.vao);
  glDeleteBuffers(1, &g.vbo);
  glDeleteBuffers(1, &g.ibo);
  if (g.morphVbo) glDeleteBuffers(1, &g.morphVbo);
  g = {};
}

}  // namespace

struct SceneRenderer::Impl {
  Program programs[kProgramCount];
  bool ready = false;
  GLuint frameUbo = 0;
  // The placements go to one of a few buffers in turn, rewritten in place: the frames that read
  // a buffer are done with it by its next turn (frames in flight are capped), and a store given
  // afresh each frame (orphaning) costs a software driver a new allocation and its page faults.
  static constexpr int kInstanceBuffers = 3;
  GLuint instanceVbos[kInstanceBuffers] = {};
  size_t instanceCapacities[kInstanceBuffers] = {};  // bytes
  int instanceTurn = 0;
  GLuint instanceVbo = 0;  // this frame's
  // The particles follow the placements in the same buffer, from this float on.
  size_t particleBase = 0;
  GLuint particleVao = 0;
  GLuint skyVao = 0;
  GLuint deckFbo = 0, deckTexture = 0;
  int deckWidth = 0, deckHeight = 0;
  bool deckPending = false;  // drawn, and to be laid by a pass of its own (no sky)

  const DrawList* list = nullptr;    // the frame's, while it is drawn
  std::vector<int> programOfShader;  // by DrawList shader id; -1 not looked at yet
  // The names those ids had: another list (a scene's, a test's) numbers its shaders its own way.
  std::vector<std::string> programShaderNames;
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  std::unordered_map<const Renderer*, DeformedMesh> deformed;
  std::vector<float> staging;
  std::vector<Vec3> deformedPositions, deformedNormals;
  std::vector<float> instances;
  // By item: its first placement in `instances` (for particles, its first particle there).
  std::vector<uint32_t> instanceOffsets;
  uint64_t frame = 0;
  int32_t drawCalls = 0, particleCalls = 0;  // of the frame being drawn

  // Bound state, so consecutive items with the same state bind nothing.
  const Program* boundProgram = nullptr;
  const Material* boundMaterial = nullptr;
  bool materialBound = false;
  GLuint boundVao = 0;

  Impl() {
    programOfShader.reserve(32);
    programShaderNames.reserve(32);
    meshes.reserve(512);
    deformed.reserve(128);
    instances.reserve(2048 * kPlacementFloats + 8192 * kParticleFloats);
    instanceOffsets.reserve(1024);
  }

  void UseProgram(const Program& p) {
    if (boundProgram == &p) return;
    glUseProgram(p.id);
    boundProgram = &p;
    materialBound = false;
  }
  void UseMaterial(const Material* m, const ShaderGlobals& globals) {
    if (materialBound && boundMaterial == m) return;
    for (const MaterialUniform& u : boundProgram->props) {
      if (u.color) {
        const ColorRGBA c = m && m->HasColor(u.id) ? m->GetColor(u.id) : ColorRGBA::White();
        glUniform4f(u.location, c.r, c.g, c.b, c.a);
      } else {
        // A float the material lacks comes from the globals (0 when neither has it).
        const float f = m && m->HasFloat(u.id) ? m->GetFloat(u.id) : globals.UniformValue(u.id);
        glUniform1f(u.location, f);
      }
    }
    // Render textures, uploaded again only when their texels changed (the lawn's mask).
    for (const MaterialUniform& t : boundProgram->textures) {
      const RenderTexture* rt = m ? m->GetRenderTexture(t.id) : nullptr;
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(t.location));
      glBindTexture(GL_TEXTURE_2D, rt ? MirrorTexture(*rt) : 0);
    }
    boundMaterial = m;
    materialBound = true;
  }
  void UseVao(GLuint vao) {
    if (boundVao == vao) return;
    glBindVertexArray(vao);
    boundVao = vao;
  }

  GpuMesh& Upload(const Mesh& m) {
    GpuMesh& g = meshes[&m];
    g.lastUsed = frame;
    if (g.vao && g.version == m.Version() && g.vertices == m.VertexCount() &&
        g.indices == m.Indices().size())
      return g;
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ibo);
      UseVao(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      SetupMeshAttributes();
    }
    UseVao(g.vao);
    Interleave(m, nullptr, nullptr, staging);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staging.size() * sizeof(float)),
                 staging.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(m.Indices().size() * sizeof(uint32_t)), m.Indices().data(),
                 GL_STATIC_DRAW);
    UploadMorph(m, g);
    g.version = m.Version();
    g.vertices = m.VertexCount();
    g.indices = m.Indices().size();
    return g;
  }

  // A one-shape mesh's offsets for the vertex shader (its VAO bound); other meshes leave the
  // attributes off.
  void UploadMorph(const Mesh& m, GpuMesh& g) {
    const bool morph = m.BlendShapeCount() == 1;
    if (!morph) {
      glDisableVertexAttribArray(kMorphLocation);
      glDisableVertexAttribArray(kMorphLocation + 1);
      return;
    }
    const BlendShape& shape = m.BlendShapes()[0];
    const size_t n = m.VertexCount();
    staging.resize(n * kMorphFloats);
    for (size_t i = 0; i < n; ++i) {
      const Vec3 dp = i < shape.deltaPositions.size() ? shape.deltaPositions[i] : Vec3{};
      const Vec3 dn = i < shape.deltaNormals.size() ? shape.deltaNormals[i] : Vec3{};
      const float values[kMorphFloats] = {dp.x, dp.y, dp.z, dn.x, dn.y, dn.z};
      std::memcpy(&staging[i * kMorphFloats], values, sizeof values);
    }
    if (!g.morphVbo) glGenBuffers(1, &g.morphVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.morphVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staging.size() * sizeof(float)),
                 staging.data(), GL_STATIC_DRAW);
    constexpr GLsizei stride = kMorphFloats * sizeof(float);
    for (GLuint k = 0; k < 2; ++k) {
      glEnableVertexAttribArray(kMorphLocation + k);
      glVertexAttribPointer(kMorphLocation + k, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(uintptr_t{k} * 3 * sizeof(float)));
    }
  }

  // A deformed renderer's own vertices, streamed again only when its weights or mesh changed.
  GpuMesh& UploadDeformed(const Renderer& r, const Mesh& m) {
    DeformedMesh& d = deformed[&r];
    d.gpu.lastUsed = frame;
    const auto& weights = static_cast<const SkinnedMeshRenderer&>(r).BlendShapeWeights();
    const bool fresh = !d.gpu.vao;
    if (fresh) {
      glGenVertexArrays(1, &d.gpu.vao);
      glGenBuffers(1, &d.gpu.vbo);
      glGenBuffers(1, &d.gpu.ibo);
      UseVao(d.gpu.vao);
      glBindBuffer(GL_ARRAY_BUFFER, d.gpu.vbo);
      SetupMeshAttributes();
      d.weights.reserve(SkinnedMeshRenderer::kMaxBlendShapes);
    }
    const bool meshMoved = d.mesh != &m || d.gpu.version != m.Version() ||
                           d.gpu.vertices != m.VertexCount() || d.gpu.indices != m.Indices().size();
    if (!fresh && !meshMoved && d.weights == weights) return d.gpu;
    UseVao(d.gpu.vao);
    m.Deform(weights, deformedPositions);
    deformedNormals.assign(m.Normals().begin(), m.Normals().end());
    for (size_t s = 0; s < m.BlendShapes().size() && s < weights.size(); ++s) {
      const float w = weights[s] / 100.0f;
      const auto& dn = m.BlendShapes()[s].deltaNormals;
      if (w == 0) continue;
      for (size_t i = 0; i < deformedNormals.size() && i < dn.size(); ++i)
        deformedNormals[i] += dn[i] * w;
    }
    Interleave(m, &deformedPositions, &deformedNormals, staging);
    glBindBuffer(GL_ARRAY_BUFFER, d.gpu.vbo);
    const auto bytes = static_cast<GLsizeiptr>(staging.size() * sizeof(float));
    if (meshMoved || fresh) {
      glBufferData(GL_ARRAY_BUFFER, bytes, staging.data(), GL_DYNAMIC_DRAW);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.gpu.ibo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                   static_cast<GLsizeiptr>(m.Indices().size() * sizeof(uint32_t)),
                   m.Indices().data(), GL_STATIC_DRAW);
    } else {
      glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, staging.data());
    }
    d.mesh = &m;
    d.weights = weights;
    d.gpu.version = m.Version();
    d.gpu.vertices = m.VertexCount();
    d.gpu.indices = m.Indices().size();
    return d.gpu;
  }

  void Forget() {
    for (auto& [mesh, g] : meshes)
      DeleteGpu(g);
    meshes.clear();
    for (auto& [renderer, d] : deformed)
      DeleteGpu(d.gpu);
    deformed.clear();
    boundVao = 0;
    glBindVertexArray(0);
  }

  // Meshes not drawn for a while are gone or off screen for good: their buffers go.
  void Evict(uint64_t keep) {
    for (auto it = meshes.begin(); it != meshes.end();) {
      if (frame - it->second.lastUsed > keep) {
        if (boundVao == it->second.vao) boundVao = 0;
        DeleteGpu(it->second);
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = deformed.begin(); it != deformed.end();) {
      if (frame - it->second.gpu.lastUsed > keep) {
        if (boundVao == it->second.gpu.vao) boundVao = 0;
        DeleteGpu(it->second.gpu);
        it = deformed.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Every pass draws into the bound framebuffer; the frame starts cleared to the fog's colour.
  void Clear(const RenderSettings& settings, int width, int height) {
    glViewport(0, 0, width, height);
    const ColorRGBA clear = settings.fog ? settings.fogColor : ColorRGBA{0, 0, 0, 1};
    glClearColor(clear.r, clear.g, clear.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // The per-frame block every shader reads: the camera's view and projection, light, fog,
  // ambient, time, and the sky's view rays.
  void WriteFrameBlock(const Camera& camera, const RenderSettings& settings, Vec3 lightDirection,
                       float aspect, double timeSeconds) {
    const Node& cn = camera.GetNode();
    const Vec3 pos = cn.Position();
    const Vec3 right = cn.Right(), up = cn.Up(), fwd = cn.Forward();
    const float tanV = camera.TanHalfFieldOfView();
    const float f = camera.farClip;
    const Mat4 viewProj = camera.ProjectionMatrix(aspect) * camera.ViewMatrix();

    const float fogEnd = settings.FogEnd(f);
    FrameBlock block{};
    std::memcpy(block.viewProj, viewProj.m, sizeof block.viewProj);
    SetVec4(block.cameraPos, pos.x, pos.y, pos.z, static_cast<float>(timeSeconds));
    const Vec3 light = lightDirection.Normalized();
    SetVec4(block.lightDir, light.x, light.y, light.z, 0);
    const ColorRGBA fc = settings.fogColor;
    SetVec4(block.fogColor, fc.r, fc.g, fc.b, 1);
    SetVec4(block.fogParams, fogEnd * 0.15f, fogEnd, settings.fog ? 1.0f : 0.0f, 0);
    const ColorRGBA ac = settings.ambientColor;
    SetVec4(block.ambient, ac.r, ac.g, ac.b, 1);
    const Vec3 sr = right * (tanV * aspect), su = up * tanV;
    SetVec4(block.cameraRight, sr.x, sr.y, sr.z, 0);
    SetVec4(block.cameraUp, su.x, su.y, su.z, 0);
    SetVec4(block.cameraForward, fwd.x, fwd.y, fwd.z, 0);
    glBindBuffer(GL_UNIFORM_BUFFER, frameUbo);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof block, &block);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, frameUbo);

    boundProgram = nullptr;
    materialBound = false;
    boundVao = 0;
  }

  // Which program draws each shader name of the list; names no program draws are listed once.
  void AssignPrograms(std::vector<std::string>& unknownShaders) {
    programOfShader.resize(static_cast<size_t>(list->ShaderCount()), -1);
    programShaderNames.resize(programOfShader.size());
    for (int32_t s = 0; s < list->ShaderCount(); ++s) {
      int& p = programOfShader[static_cast<size_t>(s)];
      const std::string& name = list->ShaderName(s);
      if (p >= 0 && programShaderNames[static_cast<size_t>(s)] == name) continue;
      programShaderNames[static_cast<size_t>(s)] = name;
      p = kToon;
      for (int k = 0; k < kProgramCount; ++k)
        if (kPrograms[k].shader && name == kPrograms[k].shader) p = k;
      // Not meant for meshes: a mesh with these draws flat in its colour.
      if (p == kSky) p = kUnlit;
      if (p == kToon && name != "Toon" &&
          std::find(unknownShaders.begin(), unknownShaders.end(), name) == unknownShaders.end())
        unknownShaders.push_back(name);
    }
  }

  // Every mesh item's placements (an instanced draw's all of them) with its colours, in list
  // order, in one buffer, so a batch of items and an instanced draw alike are one consecutive
  // run; then every emitter's particles in list order, so a batch of emitters is one run too.
  void StagePlacements() {
    const auto& items = list->Items();
    size_t placements = 0, particles = 0;
    for (const DrawItem& it : items) {
      if (it.particles)
        particles += it.particles->count;
      else
        placements += it.instances ? it.instanceCount : 1;
    }
    particleBase = placements * kPlacementFloats;
    instances.resize(particleBase + particles * kParticleFloats);
    instanceOffsets.resize(items.size());
    uint32_t next = 0;
    const Material* last = nullptr;
    ToonTint lastColors = ToonTint::Of(nullptr);
    const auto put = [this](uint32_t at, const float* model, const ToonTint& c, float morph) {
      float* out = &instances[size_t{at} * kPlacementFloats];
      std::memcpy(out, model, sizeof(float) * 16);
      std::memcpy(out + 16, &c, sizeof(float) * 12);
      out[28] = morph;
      out[29] = out[30] = out[31] = 0;
    };
    static_assert(sizeof(ToonTint) == sizeof(float) * 12);
    uint32_t nextParticle = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      instanceOffsets[i] = next;
      const DrawItem& it = items[i];
      if (it.particles) {
        instanceOffsets[i] = nextParticle;
        StageParticles(*it.particles,
                       &instances[particleBase + size_t{nextParticle} * kParticleFloats]);
        nextParticle += it.particles->count;
        continue;
      }
      if (!it.tinted && it.material != last) {
        last = it.material;
        lastColors = ToonTint::Of(it.material);
      }
      const ToonTint& colors = it.tinted ? it.tint : lastColors;
      if (it.instances) {
        for (uint32_t k = 0; k < it.instanceCount; ++k)
          put(next + k, it.instances[k].m, colors, 0);
        next += it.instanceCount;
      } else {
        put(next, it.model.m, colors, it.morph);
        ++next;
      }
    }
    instanceTurn = (instanceTurn + 1) % kInstanceBuffers;
    instanceVbo = instanceVbos[instanceTurn];
    size_t& capacity = instanceCapacities[instanceTurn];
    const size_t bytes = instances.size() * sizeof(float);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    if (bytes > capacity) {
      capacity = std::max(bytes, capacity * 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    if (bytes)
      glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
  }

  // An emitter's particles as the particle shader reads them, `source.count` of them.
  static void StageParticles([[maybe_unused]] const ParticleSource& source,
                             [[maybe_unused]] float* out) {
#if RUNNER_HAS_PARTICLES
    const auto* e = static_cast<const ParticleEmitter*>(source.emitter);
    const auto& all = e->Particles();
    const size_t n = std::min<size_t>(source.count, all.size());
    std::fill(out + n * kParticleFloats, out + size_t{source.count} * kParticleFloats, 0.0f);
    for (size_t k = 0; k < n; ++k) {
      const Particle& p = all[k];
      const ColorRGBA c = e->ColorOf(p);
      const float values[kParticleFloats] = {p.position.x, p.position.y, p.position.z, e->SizeOf(p),
                                             c.r,          c.g,          c.b,          c.a,
                                             p.velocity.x, p.velocity.y, p.velocity.z, p.rotation};
      std::memcpy(out + k * kParticleFloats, values, sizeof values);
    }
#else
    std::fill(out, out + size_t{source.count} * kParticleFloats, 0.0f);
#endif
  }

  // The opaque batches, which the list puts first, depth-tested and written; the index of the
  // first batch that is not opaque.
  size_t DrawOpaque(const ShaderGlobals& globals) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Clockwise triangles face the camera in the left-handed world.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    const auto& batches = list->Batches();
    size_t b = 0;
    for (; b < batches.size() && !list->Items()[batches[b].first].transparent; ++b)
      DrawMeshes(batches[b], globals);
    return b;
  }

  // The skybox's gradient on one triangle over the screen, at the far plane, where nothing
  // opaque was drawn.
  void DrawSky(const RenderSettings& settings, const ShaderGlobals& globals, bool deck) {
    if (!settings.skybox) return;
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    UseProgram(programs[kSky]);
    UseMaterial(settings.skybox, globals);
    glUniform1f(programs[kSky].deckOn, deck ? 1.0f : 0.0f);
    if (deck) {
      glActiveTexture(GL_TEXTURE0 + kDeckUnit);
      glBindTexture(GL_TEXTURE_2D, deckTexture);
    }
    UseVao(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    ++drawCalls;
  }

  bool InDeck(const DrawItem& it) const {
    return !it.particles && programOfShader[static_cast<size_t>(it.shader)] == kClouds;
  }

  // The cloud layers (DrawList::HasDeck) from batch `first` on, in their order, into a picture a
  // third of the screen's size holding colour times cover and the cover, for the sky to lay over
  // itself: where the depth is still the far plane's, so whatever stands in front hides it. Over
  // the same pixels the layers add up as if each were blended in turn. Without a sky, a pass of
  // its own lays it there after the opaque meshes (LayDeck). False when there is no deck.
  bool DrawDeck(size_t first, const ShaderGlobals& globals, int width, int height, bool sky) {
    const auto& batches = list->Batches();
    size_t b = first;
    while (b < batches.size() && !InDeck(list->Items()[batches[b].first]))
      ++b;
    if (b >= batches.size()) return false;
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    const int w = (width + kDeckDivisor - 1) / kDeckDivisor;
    const int h = (height + kDeckDivisor - 1) / kDeckDivisor;
    if (!deckFbo) {
      glGenFramebuffers(1, &deckFbo);
      glGenTextures(1, &deckTexture);
    }
    if (w != deckWidth || h != deckHeight) {
      glBindTexture(GL_TEXTURE_2D, deckTexture);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glBindFramebuffer(GL_FRAMEBUFFER, deckFbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, deckTexture, 0);
      deckWidth = w;
      deckHeight = h;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, deckFbo);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (; b < batches.size(); ++b)
      if (InDeck(list->Items()[batches[b].first])) DrawMeshes(batches[b], globals);

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(0, 0, width, height);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    deckPending = !sky;
    return true;
  }

  // Without a sky, the deck's picture over whatever the opaque meshes left at the far plane.
  void LayDeck() {
    if (!deckPending) return;
    deckPending = false;
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    UseProgram(programs[kDeck]);
    glActiveTexture(GL_TEXTURE0 + kDeckUnit);
    glBindTexture(GL_TEXTURE_2D, deckTexture);
    UseVao(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    ++drawCalls;
  }

  // Transparent meshes and particles from batch `first` on, back to front, blended over what is
  // there without writing depth; the cloud deck's layers went before.
  void DrawTransparent(size_t first, const ShaderGlobals& globals) {
    const auto& batches = list->Batches();
    if (first >= batches.size()) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    int additive = -1;
    for (size_t b = first; b < batches.size(); ++b) {
      const DrawItem& it = list->Items()[batches[b].first];
      if (InDeck(it)) continue;
      if (it.particles) {
        DrawParticles(batches[b], globals, additive);
        continue;
      }
      if (additive != 0) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        additive = 0;
      }
      DrawMeshes(batches[b], globals);
    }
  }

  // One batch of mesh items (or one instanced draw) in one call.
  void DrawMeshes(const DrawBatch& b, const ShaderGlobals& globals) {
    const DrawItem& it = list->Items()[b.first];
    const int kind = programOfShader[static_cast<size_t>(it.shader)];
    const Program& prog = programs[kind];
    const GpuMesh& g = it.deformed ? UploadDeformed(*it.renderer, *it.mesh) : Upload(*it.mesh);
    UseProgram(prog);
    UseMaterial(it.material, globals);
    UseVao(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // A light own copy's colours under a program that reads them as uniforms: the list gives
    // such an item a batch of its own.
    if (it.tinted && !ColorsPerInstance(kind)) {
      for (const MaterialUniform& u : prog.props) {
        const ColorRGBA* c = u.id == Material::MainColorId()     ? &it.tint.color
                             : u.id == Material::HighColorId()   ? &it.tint.high
                             : u.id == Material::ShadowColorId() ? &it.tint.shadow
                                                                 : nullptr;
        if (c && u.color) glUniform4f(u.location, c->r, c->g, c->b, c->a);
      }
      materialBound = false;
    }
    const size_t first = instanceOffsets[b.first];
    for (GLuint c = 0; c < kPlacementAttributes; ++c)
      glVertexAttribPointer(
          4 + c, 4, GL_FLOAT, GL_FALSE, kPlacementStride,
          reinterpret_cast<const void*>((first * kPlacementFloats + c * 4) * sizeof(float)));
    const uint32_t count = it.instances ? it.instanceCount : b.count;
    if (TwoSided(kind)) glDisable(GL_CULL_FACE);
    glDrawElementsInstanced(
        GL_TRIANGLES, static_cast<GLsizei>(it.indexCount), GL_UNSIGNED_INT,
        reinterpret_cast<const void*>(static_cast<uintptr_t>(it.firstIndex) * sizeof(uint32_t)),
        static_cast<GLsizei>(count));
    if (TwoSided(kind)) glEnable(GL_CULL_FACE);
    ++drawCalls;
  }

  // A batch of emitters' particles as camera-facing quads, one instanced call over their run of
  // the buffer; `additive` is the blend the last particles left (-1 none yet).
  void DrawParticles(const DrawBatch& b, const ShaderGlobals& globals, int& additive) {
    const auto& items = list->Items();
    const DrawItem& it = items[b.first];
    GLsizei count = 0;
    for (uint32_t k = 0; k < b.count; ++k)
      count += static_cast<GLsizei>(items[b.first + k].particles->count);
    UseVao(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const size_t at = particleBase + size_t{instanceOffsets[b.first]} * kParticleFloats;
    constexpr GLsizei stride = kParticleFloats * sizeof(float);
    for (GLuint i = 0; i < 3; ++i)
      glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>((at + i * 4) * sizeof(float)));
    UseProgram(programs[kParticle]);
    UseMaterial(it.material, globals);
    glUniform1i(programs[kParticle].stretch, it.particles->stretch ? 1 : 0);
#if RUNNER_HAS_PARTICLES
    glUniform1f(programs[kParticle].stretchTime, ParticleEmitter::kStretchSeconds);
#endif
    static const int32_t additiveId = PropertyToId("_Additive");
    const int add = it.material && it.material->GetFloat(additiveId) != 0 ? 1 : 0;
    if (add != additive) {
      glBlendFunc(GL_SRC_ALPHA, add ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
      additive = add;
    }
    glDisable(GL_CULL_FACE);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, count);
    glEnable(GL_CULL_FACE);
    ++drawCalls;
    ++particleCalls;
  }

  // Leaves the state the interface expects to start from.
  void EndFrame() {
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    boundVao = 0;
    glUseProgram(0);
    boundProgram = nullptr;
  }
};

SceneRenderer::SceneRenderer() : impl_(std::make_unique<Impl>()) {}

SceneRenderer::~SceneRenderer() {
  if (!impl_->ready) return;
  impl_->Forget();
  for (Program& p : impl_->programs)
    if (p.id) glDeleteProgram(p.id);
  glDeleteBuffers(1, &impl_->frameUbo);
  glDeleteBuffers(Impl::kInstanceBuffers, impl_->instanceVbos);
  glDeleteVertexArrays(1, &impl_->particleVao);
  glDeleteVertexArrays(1, &impl_->skyVao);
  if (impl_->deckFbo) {
    glDeleteFramebuffers(1, &impl_->deckFbo);
    glDeleteTextures(1, &impl_->deckTexture);
  }
}

bool SceneRenderer::Init(const std::filesystem::path& contentDir, std::string& error) {
  Impl& d = *impl_;
  const std::filesystem::path dir = contentDir / "shaders";
  contentFault_ = false;
  for (int i = 0; i < kProgramCount; ++i) {
    if (d.programs[i].id) glDeleteProgram(d.programs[i].id);
    d.programs[i] = {};
    // Every step of a program's build reads or compiles a file of the content folder: a failure
    // is that file's, which the caller reports as bad content rather than a broken driver.
    if (!Build(dir, kPrograms[i], d.programs[i], error)) {
      contentFault_ = true;
      return false;
    }
  }
  if (!d.ready) {
    glGenBuffers(1, &d.frameUbo);
    glBindBuffer(GL_UNIFORM_BUFFER, d.frameUbo);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
    glGenBuffers(Impl::kInstanceBuffers, d.instanceVbos);
    glGenVertexArrays(1, &d.skyVao);
    // Its attributes point into the frame's placement buffer when drawn.
    glGenVertexArrays(1, &d.particleVao);
    glBindVertexArray(d.particleVao);
    for (GLuint i = 0; i < 3; ++i) {
      glEnableVertexAttribArray(i);
      glVertexAttribDivisor(i, 1);
    }
    glBindVertexArray(0);
  }
  d.ready = true;
  d.boundProgram = nullptr;
  d.boundVao = 0;
  return true;
}

void SceneRenderer::ForgetMeshes() {
  if (impl_->ready) impl_->Forget();
}

void SceneRenderer::Render(const DrawList& list, const RenderSettings& settings,
                           const ShaderGlobals& globals, int width, int height,
                           double timeSeconds) {
  Impl& d = *impl_;
  stats_ = {};
  ++d.frame;
  d.Clear(settings, width, height);
  if (!d.ready || width <= 0 || height <= 0) return;
  const Camera* camera = list.GetCamera();
  if (!camera) return;
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  d.list = &list;

  d.WriteFrameBlock(*camera, settings, lightDirection, aspect, timeSeconds);
  d.AssignPrograms(unknownShaders_);
  d.StagePlacements();
  d.drawCalls = 0;
  d.particleCalls = 0;
  // The deck first, while the frame holds nothing but its clear: switching to the deck's picture
  // then sends the rasteriser no more than that, and the deck is done by the time the sky reads
  // it, so the frame's drawing never waits for it.
  const auto& batches = list.Batches();
  size_t transparentFrom = 0;
  while (transparentFrom < batches.size() &&
         !list.Items()[batches[transparentFrom].first].transparent)
    ++transparentFrom;
  const bool deck = d.DrawDeck(transparentFrom, globals, width, height, settings.skybox != nullptr);
  const size_t firstTransparent = d.DrawOpaque(globals);
  // The sky, behind everything, with the cloud deck over it: drawn after the opaque meshes, at
  // the far plane, so only the pixels nothing covers pay for its clouds (a software rasteriser
  // feels every one).
  d.DrawSky(settings, globals, deck);
  d.LayDeck();
  d.DrawTransparent(firstTransparent, globals);
  d.EndFrame();

  d.Evict(static_cast<uint64_t>(std::max(meshKeepFrames, 1)));
  stats_ = list.Stats();
  stats_.drawCalls = d.drawCalls;
  stats_.particleCalls = d.particleCalls;
  d.list = nullptr;
}

}  // namespace platform::gl
