#pragma once
// What a frame draws, headless: every visible renderer's sub-meshes with their placement and drawn
// material, plus the particle emitters that have live particles, sorted and batched the way the
// window's renderer submits them. Building it is the same with or without a GPU, so tests and
// counts (draw calls, batches, triangles) need no display.
//
// Order: opaque items first, grouped by shader, then material, then mesh and sub-mesh (so state
// changes are few), nearer first within a group; then transparent items and particles, farthest
// first. A material is transparent when its float "_Transparent" is not 0 or its shader is
// "Particle". Consecutive opaque items with the same mesh, sub-mesh and material, none of them
// deformed by blend shapes, make one instanced batch.
//
// Transparent items share calls too: emitters with the same material and streaking, meshes as
// opaque ones batch. An item joins the last group it may share a call with when nothing drawn
// since covers any of the same screen (by their boxes on screen), so every pair that overlaps
// keeps its order and the picture stays the same, but for added light: an additive emitter passes
// other particles it covers, so where they overlap its light lands on them rather than under them.
// The cloud deck's layers, drawn in a pass of their own, join the last layer before them that they
// may share a call with. An emitter out of view draws nothing.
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
  // The world box its quads cover as drawn (sizes and streaks included); empty: unknown, seen
  // and overlapping everything.
  MeshBounds bounds;
  bool stretch = false;  // drawn long along their velocities (a setting of the whole call)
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
  // The world box a transparent item covers, for the particles' grouping (empty: unknown).
  MeshBounds bounds;
  // An instanced draw of Graphics: its placements (model is unused), drawn in one call.
  const Mat4* instances = nullptr;
  uint32_t instanceCount = 1;
};

// Consecutive items [first, first + count) drawn with one call (instanced when count > 1; for
// particles, the emitters' particles one after another).
struct DrawBatch {
  uint32_t first = 0;
  uint32_t count = 0;
};

struct FrameStats {
  int32_t drawCalls = 0;
  int32_t batches = 0;  // draw calls covering more than one item
  int32_t items = 0;
  int64_t triangles = 0;      // particles count two per quad; instanced items once per placement
  int32_t particleCalls = 0;  // draw calls of particles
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

  // Off: every transparent item and emitter draws in a call of its own, in the plain back-to-front
  // order (what the grouping must draw the same as).
  void SetGroupTransparent(bool on) { groupTransparent_ = on; }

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
    float tanX = 1, tanY = 1;  // half the view's width and height at distance 1
    int screenHeight = 0;      // 0: no size rule
    float fogFrom = 0;         // the distance past which the fog is whole; 0: no fog rule
    bool Sees(const MeshBounds& box) const;
    // Sees, and the sphere is not under kMinPixels across.
    bool SeesAndCounts(const MeshBounds& box) const;
  };
  void Add(const Renderer& r, uint64_t order);
  // Regroups the transparent items from `first` on (see the top) and makes their batches.
  void GroupTransparent(size_t first);
  // Whether two transparent items can be drawn in one call (particles: the same material and
  // streaking; meshes: as opaque ones batch).
  bool OneCall(const DrawItem& a, const DrawItem& b) const;
  // A world box's extent on screen, in the view's tangent units: x0, y0, x1, y1 (everything for
  // an empty box or one reaching behind the camera).
  void OnScreen(const MeshBounds& box, float out[4]) const;

  std::vector<DrawItem> items_;
  std::vector<DrawBatch> batches_;
  std::vector<std::string> shaderNames_;
  std::vector<bool> perInstance_;  // by shader id
  std::vector<bool> fogCovers_;    // by shader id
  void AddDrawn(const Scene& scene, uint64_t order, const Camera& camera, float aspect);

  // Room for the grouping, kept between frames.
  struct Group {
    uint32_t head = 0, tail = 0, count = 0;  // items from the first transparent, through next_
  };
  struct Rect {
    float v[4];
  };
  std::vector<Group> groups_;
  std::vector<uint32_t> next_;
  std::vector<Rect> rects_;  // each item's on screen
  std::vector<DrawItem> regrouped_;

  FrameStats stats_;
  bool groupTransparent_ = true;
  bool hasDeck_ = false;
  int screenHeight_ = 0;
  const RenderSettings* fog_ = nullptr;
  const Camera* camera_ = nullptr;
  View view_;
};

}  // namespace platform
