#pragma once
// What a frame draws, headless: every visible renderer's sub-meshes with their placement and drawn
// material, plus the particle emitters that have live particles, sorted and batched the way the
// window's renderer submits them. Building it is the same with or without a GPU, so tests and
// counts (draw calls, batches, triangles) need no display.
//
// Order: opaque items first, grouped by shader, then material, then mesh and sub-mesh (so state
// changes are few), nearer first within a group; then transparent items and particles, farthest
// first. A material is transparent when its float "_Transparent" is not 0 or its shader is
// "Particle". Consecutive items with the same mesh, sub-mesh and material, none of them deformed
// by blend shapes, make one instanced batch (transparent ones too: a batch draws them in the
// list's order, so blending is as item by item).
//
// Meshes behaviours drew for the frame (Graphics, found among the scene's services) join in: a
// single draw is an item like a renderer's (culled by its mesh's bounds through its placement);
// an instanced draw is one item carrying all its placements, never culled, always a batch of
// its own, and left out when it has none.
//
// Given the screen's height in pixels (SetScreenHeight), a renderer whose bounding sphere would
// cover less than kMinPixels across is left out too: at that size it reaches a pixel or none,
// and what it would leave there is no longer the thing (on a level's road, one that small is
// past the fog's end and drawn in the fog's colour anyway). Given the scene's render settings
// (SetFog), a renderer wholly past the fog's end and below the eye is left out where its shaders
// would paint it in nothing but the fog's colour, over ground that the fog paints the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/mat4.h"
#include "platform/math/quat.h"
#include "platform/math/vec3.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/toon_tints.h"

namespace platform {

class Behaviour;
class Camera;
class Renderer;
class RenderSettings;
class Scene;

// A particle emitter as the draw list sees it (the window's renderer fills these from the
// emitters, so the headless core needs no particle type).
struct ParticleSource {
  const Behaviour* emitter = nullptr;
  const Material* material = nullptr;
  Vec3 centre;  // where its particles are, for the back-to-front order
  uint32_t count = 0;
};

struct DrawItem {
  const Renderer* renderer = nullptr;  // nullptr for particles
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;  // may be nullptr: the renderer's default look
  const ParticleSource* particles = nullptr;
  uint32_t subMesh = 0;
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  int32_t shader = 0;  // DrawList::ShaderName gives its name
  // Ties last: a renderer's serial in its scene, then Graphics' draws, then particles.
  uint64_t order = 0;
  float depth = 0;  // along the camera's forward axis
  bool transparent = false;
  // Blend shapes are in and the mesh has more than one: drawn from its own vertices, never
  // batched. A mesh of one shape takes its weight per instance instead (`morph`, 0 to 1).
  bool deformed = false;
  float morph = 0;
  bool tinted = false;  // `tint` holds a light own copy's colours over `material`'s
  ToonTint tint;
  Mat4 model;
  // An instanced draw of Graphics: its placements (model is unused), drawn in one call.
  const Mat4* instances = nullptr;
  uint32_t instanceCount = 1;
};

// Consecutive items [first, first + count) drawn with one call (instanced when count > 1).
struct DrawBatch {
  uint32_t first = 0;
  uint32_t count = 0;
};

struct FrameStats {
  int32_t drawCalls = 0;
  int32_t batches = 0;  // draw calls covering more than one item
  int32_t items = 0;
  int64_t triangles = 0;  // particles count two per quad; instanced items once per placement
};

class DrawList {
 public:
  DrawList();

  // Collects from the scene's main camera (nothing without one), for a screen of that aspect
  // (width over height; 0: the camera's own). Reuses its buffers: once warmed up, allocates
  // nothing.
  void Build(const Scene& scene, float aspect,
             const std::vector<ParticleSource>* particles = nullptr);
  void Build(const Scene& scene, const Camera& camera, float aspect,
             const std::vector<ParticleSource>* particles = nullptr);

  const std::vector<DrawItem>& Items() const { return items_; }
  const std::vector<DrawBatch>& Batches() const { return batches_; }
  const FrameStats& Stats() const { return stats_; }
  // Whether transparent items draw with the "Clouds" shader: the cloud deck, which a window's
  // renderer draws into a smaller picture that the sky lays over itself (with no sky, a call of
  // its own lays it).
  bool HasDeck() const { return hasDeck_; }
  const Camera* GetCamera() const { return camera_; }

  // The size rule's screen: its height in pixels (0, the start: no size rule).
  static constexpr float kMinPixels = 1.5f;
  void SetScreenHeight(int pixels) { screenHeight_ = pixels > 0 ? pixels : 0; }
  // How many pixels across a sphere of that radius covers at that depth (along the camera's
  // forward axis) on a screen of that height, as the size rule measures it.
  static float PixelsAcross(float radius, float depth, float tanHalfFieldOfView, int screenHeight);
  // The fog rule's settings (nullptr, the start: no fog rule); read at each build.
  void SetFog(const RenderSettings* settings) { fog_ = settings; }
  // Whether a shader paints in the fog's colour alone past the fog's end (all but the clouds,
  // which the fog only half covers, and particles).
  static bool FogCoversWholly(const std::string& shader);

  // Shader names get small ids, in the order first seen ("" is 0).
  const std::string& ShaderName(int32_t id) const { return shaderNames_[static_cast<size_t>(id)]; }
  int32_t ShaderId(const std::string& name);
  int32_t ShaderCount() const { return static_cast<int32_t>(shaderNames_.size()); }
  // Whether a shader takes the three toon colours per instance (all but the few whose colours
  // mean something else: water, clouds, particles, grass).
  static bool ColorsPerInstance(const std::string& shader);
  bool ColorsPerInstance(int32_t shader) const { return perInstance_[static_cast<size_t>(shader)]; }

  static bool IsTransparent(const Material* m);
  // A renderer whose mesh is built in world space (the road) is drawn without its placement.
  static bool MeshInWorldSpace(const Renderer& r);
  // The placement an item is drawn with.
  static Mat4 ModelMatrix(const Renderer& r);
  // Whether a camera sees a world box on a screen of that aspect (the camera's frustum test).
  static bool Sees(const Camera& camera, float aspect, const MeshBounds& worldBox);

 private:
  // The camera's view for one build, worked out once: the same sums as Camera::SeesSphere, so
  // the same things are seen, without its trigonometry for every renderer.
  struct View {
    Vec3 position;
    Vec3 forward;
    Quat inverse;
    float nearClip = 0, farClip = 0;
    Vec3 planes[4];
    float tanHalfFieldOfView = 0;
    int screenHeight = 0;  // 0: no size rule
    float fogFrom = 0;     // the distance past which the fog is whole; 0: no fog rule
    bool Sees(const MeshBounds& box) const;
    // Sees, and the sphere is not under kMinPixels across.
    bool SeesAndCounts(const MeshBounds& box) const;
  };
  void Add(const Renderer& r, uint64_t order);

  std::vector<DrawItem> items_;
  std::vector<DrawBatch> batches_;
  std::vector<std::string> shaderNames_;
  std::vector<bool> perInstance_;  // by shader id
  std::vector<bool> fogCovers_;    // by shader id
  void AddDrawn(const Scene& scene, uint64_t order, const Camera& camera, float aspect);

  FrameStats stats_;
  bool hasDeck_ = false;
  int screenHeight_ = 0;
  const RenderSettings* fog_ = nullptr;
  const Camera* camera_ = nullptr;
  View view_;
};

}  // namespace platform
