#include "platform/render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/math/mathf.h"
#include "platform/math/trig.h"
#include "platform/render/camera.h"
#include "platform/render/graphics.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/renderer_grid.h"
#include "platform/render/skinned_mesh_renderer.h"

namespace platform {

namespace {

// Room for a level's worth of items before the first frame, so the first frames grow nothing.
constexpr size_t kInitialItems = 1024;

// Slack around a box on screen (in tangent units, about 2 pixels of a 1280-wide view), for the
// GPU's rounding of the same corners.
constexpr float kScreenSlack = 0.004f;

bool Additive(const Material* m) {
  static const int32_t additiveId = PropertyToId("_Additive");
  return m && m->GetFloat(additiveId) != 0;
}

bool Overlap(const float a[4], const float b[4]) {
  return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

// Whether a mesh item's vertices stay inside its box as drawn: not when a vertex shader moves
// them (wind, grass) or blend shapes do.
bool BoxHoldsIt(const Mesh& mesh, const Material* m) {
  static const int32_t windId = PropertyToId("_Wind");
  if (mesh.BlendShapeCount() > 0) return false;
  if (!m) return true;
  return m->GetFloat(windId) == 0 && m->shader != "Grass" && m->shader != "Particle";
}

// A mesh of one blend shape deforms in the vertex shader, by a weight per instance; more shapes
// than that are added in on the CPU, from the renderer's own vertices.
bool Deformed(const Renderer& r, float& morph) {
  morph = 0;
  const auto* s = dynamic_cast<const SkinnedMeshRenderer*>(&r);
  if (!s || !r.GetMesh() || r.GetMesh()->BlendShapeCount() == 0) return false;
  if (r.GetMesh()->BlendShapeCount() == 1) {
    morph = s->GetBlendShapeWeight(0) / 100.0f;
    return false;
  }
  for (float w : s->BlendShapeWeights())
    if (w != 0) return true;
  return false;
}

// Keys, never addresses: the same scene sorts the same way in every run.
uint64_t Key(const Material* m) {
  return m ? m->SortKey() : 0;
}
uint64_t Key(const Mesh* m) {
  return m ? m->SortKey() : 0;
}

bool OpaqueBefore(const DrawItem& a, const DrawItem& b) {
  if (a.shader != b.shader) return a.shader < b.shader;
  if (a.material != b.material) return Key(a.material) < Key(b.material);
  if (a.mesh != b.mesh) return Key(a.mesh) < Key(b.mesh);
  if (a.subMesh != b.subMesh) return a.subMesh < b.subMesh;
  if (a.deformed != b.deformed) return !a.deformed;
  if (a.depth != b.depth) return a.depth < b.depth;
  return a.order < b.order;
}

bool ItemBefore(const DrawItem& a, const DrawItem& b) {
  if (a.transparent != b.transparent) return !a.transparent;
  if (!a.transparent) return OpaqueBefore(a, b);
  if (a.depth != b.depth) return a.depth > b.depth;
  if (a.order != b.order) return a.order < b.order;
  return a.subMesh < b.subMesh;
}

}  // namespace

DrawList::DrawList() {
  items_.reserve(kInitialItems);
  batches_.reserve(kInitialItems);
  groups_.reserve(kInitialItems);
  next_.reserve(kInitialItems);
  regrouped_.reserve(kInitialItems);
  rects_.reserve(kInitialItems);
  shaderNames_.reserve(16);
  perInstance_.reserve(16);
  fogCovers_.reserve(16);
  shaderNames_.emplace_back();
  perInstance_.push_back(true);
  fogCovers_.push_back(true);
}

bool DrawList::ColorsPerInstance(const std::string& shader) {
  return shader != "Water" && shader != "Clouds" && shader != "Particle" && shader != "Grass";
}

bool DrawList::FogCoversWholly(const std::string& shader) {
  return shader != "Clouds" && shader != "Particle";
}

int32_t DrawList::ShaderId(const std::string& name) {
  for (size_t i = 0; i < shaderNames_.size(); ++i)
    if (shaderNames_[i] == name) return static_cast<int32_t>(i);
  shaderNames_.push_back(name);
  perInstance_.push_back(ColorsPerInstance(name));
  fogCovers_.push_back(FogCoversWholly(name));
  return static_cast<int32_t>(shaderNames_.size() - 1);
}

bool DrawList::IsTransparent(const Material* m) {
  if (!m) return false;
  static const int32_t transparentId = PropertyToId("_Transparent");
  return m->GetFloat(transparentId) != 0 || m->shader == "Particle";
}

bool DrawList::MeshInWorldSpace(const Renderer& r) {
  return r.GetObject().GetBehaviourByType("RoadMeshGenerator") != nullptr;
}

Mat4 DrawList::ModelMatrix(const Renderer& r) {
  if (MeshInWorldSpace(r)) return Mat4::Identity();
  return r.GetNode().LocalToWorld();
}

bool DrawList::Sees(const Camera& camera, float aspect, const MeshBounds& box) {
  return !box.empty && camera.SeesSphere(box.Center(), (box.Size() * 0.5f).Length(), aspect);
}

void DrawList::Build(const Scene& scene, float aspect,
                     const std::vector<ParticleSource>* particles) {
  const Camera* camera = Camera::Main(scene);
  if (!camera) {
    items_.clear();
    batches_.clear();
    stats_ = {};
    hasDeck_ = false;
    camera_ = nullptr;
    return;
  }
  Build(scene, *camera, aspect, particles);
}

bool DrawList::View::Sees(const MeshBounds& box) const {
  if (box.empty) return false;
  const float radius = (box.Size() * 0.5f).Length();
  const Vec3 p = inverse * (box.Center() - position);
  if (p.z + radius < nearClip || p.z - radius > farClip) return false;
  for (const Vec3& normal : planes)
    if (Dot(normal, p) < -radius) return false;
  return true;
}

float DrawList::PixelsAcross(float radius, float depth, float tanHalfFieldOfView,
                             int screenHeight) {
  if (depth <= 0 || tanHalfFieldOfView <= 0) return std::numeric_limits<float>::infinity();
  return radius * static_cast<float>(screenHeight) / (depth * tanHalfFieldOfView);
}

bool DrawList::View::SeesAndCounts(const MeshBounds& box) const {
  if (!Sees(box)) return false;
  if (screenHeight <= 0) return true;
  // Measured at the sphere's nearest depth, so the rule errs towards drawing; a sphere around
  // the camera's plane always draws.
  const float radius = (box.Size() * 0.5f).Length();
  const float nearest = Dot(box.Center() - position, forward) - radius;
  return PixelsAcross(radius, nearest, tanY, screenHeight) >= kMinPixels;
}

void DrawList::Add(const Renderer& r, uint64_t order) {
  const Mesh* mesh = r.GetMesh();
  if (!mesh || mesh->Indices().empty()) return;
  const bool world = MeshInWorldSpace(r);
  const MeshBounds box = world ? mesh->Bounds() : r.WorldBounds();
  if (!view_.SeesAndCounts(box)) return;
  // Wholly past the fog's end, with a margin for the wind's sway of the vertices, and wholly
  // below the eye: seen under the horizon, with fogged ground behind it, never against the sky
  // (a far mountain's fogged outline still shows there).
  bool fogged = false;
  if (view_.fogFrom > 0) {
    const float radius = (box.Size() * 0.5f).Length();
    fogged = box.Center().y + radius < view_.position.y &&
             (box.Center() - view_.position).Length() - radius > view_.fogFrom * 1.02f + 1.0f;
  }
  const float depth = Dot(box.Center() - view_.position, view_.forward);
  const Mat4 model = world ? Mat4::Identity() : r.GetNode().LocalToWorld();
  float morph = 0;
  const bool deformed = Deformed(r, morph);
  const size_t subs = mesh->SubMeshCount();
  const uint32_t indexTotal = static_cast<uint32_t>(mesh->Indices().size());
  for (size_t s = 0; s < subs; ++s) {
    DrawItem it;
    it.renderer = &r;
    it.mesh = mesh;
    it.subMesh = static_cast<uint32_t>(s);
    if (mesh->SubMeshes().empty()) {
      it.firstIndex = 0;
      it.indexCount = indexTotal;
    } else {
      const SubMesh& sm = mesh->SubMeshes()[s];
      if (sm.firstIndex >= indexTotal) continue;
      it.firstIndex = sm.firstIndex;
      it.indexCount = std::min(sm.indexCount, indexTotal - sm.firstIndex);
    }
    if (it.indexCount < 3) continue;
    // A slot past the renderer's materials draws with the last one, as a renderer with fewer
    // materials than sub-meshes does.
    const size_t slot = r.MaterialCount() == 0 ? 0 : std::min(s, r.MaterialCount() - 1);
    it.material = r.DrawnMaterial(slot);
    if (const ToonTint* t = r.OwnTint(slot)) {
      it.tinted = true;
      it.tint = *t;
    }
    it.shader = it.material ? ShaderId(it.material->shader) : 0;
    if (fogged && fogCovers_[static_cast<size_t>(it.shader)]) continue;
    it.transparent = IsTransparent(it.material);
    it.deformed = deformed;
    it.morph = morph;
    it.depth = depth;
    it.model = model;
    if (it.transparent && BoxHoldsIt(*mesh, it.material)) it.bounds = box;
    it.order = order;
    items_.push_back(it);
  }
}

void DrawList::AddDrawn(const Scene& scene, uint64_t order, const Camera& camera, float aspect) {
  const Graphics* g = scene.GetServices().Find<Graphics>();
  if (!g) return;
  const Node& cam = camera.GetNode();
  for (const MeshDraw& d : g->Draws()) {
    const Mesh* mesh = d.mesh;
    if (d.count == 0 || !mesh || mesh->Indices().empty() || mesh->Bounds().empty) continue;
    const uint32_t indexTotal = static_cast<uint32_t>(mesh->Indices().size());
    DrawItem it;
    it.mesh = mesh;
    it.subMesh = d.subMesh;
    if (mesh->SubMeshes().empty()) {
      if (d.subMesh != 0) continue;
      it.indexCount = indexTotal;
    } else {
      if (d.subMesh >= mesh->SubMeshes().size()) continue;
      const SubMesh& sm = mesh->SubMeshes()[d.subMesh];
      if (sm.firstIndex >= indexTotal) continue;
      it.firstIndex = sm.firstIndex;
      it.indexCount = std::min(sm.indexCount, indexTotal - sm.firstIndex);
    }
    if (it.indexCount < 3) continue;
    const Mat4* matrices = g->MatricesOf(d);
    Vec3 centre;
    if (d.instanced) {
      for (uint32_t i = 0; i < d.count; ++i)
        centre += matrices[i].MultiplyPoint3x4(mesh->Bounds().Center());
      centre = centre * (1.0f / static_cast<float>(d.count));
      it.instances = matrices;
      it.instanceCount = d.count;
    } else {
      const MeshBounds box = TransformBounds(mesh->Bounds(), matrices[0]);
      if (!Sees(camera, aspect, box)) continue;
      centre = box.Center();
      it.model = matrices[0];
      if (BoxHoldsIt(*mesh, d.material)) it.bounds = box;
    }
    it.material = d.material;
    it.shader = it.material ? ShaderId(it.material->shader) : 0;
    it.transparent = IsTransparent(it.material);
    it.depth = Dot(centre - cam.Position(), cam.Forward());
    it.order = order++;
    items_.push_back(it);
  }
}

void DrawList::Build(const Scene& scene, const Camera& camera, float aspect,
                     const std::vector<ParticleSource>* particles) {
  camera_ = &camera;
  items_.clear();
  batches_.clear();
  stats_ = {};
  const Node& cam = camera.GetNode();
  view_.position = cam.Position();
  view_.forward = cam.Forward();
  view_.inverse = cam.Rotation().Inverse();
  view_.nearClip = camera.nearClip;
  view_.farClip = camera.farClip;
  const float b = camera.fieldOfView * 0.5f * kDeg2Rad;
  const float a =
      platform::Atan(camera.TanHalfFieldOfView() * (aspect > 0 ? aspect : camera.Aspect()));
  view_.planes[0] = {-platform::Cos(a), 0, platform::Sin(a)};
  view_.planes[1] = {platform::Cos(a), 0, platform::Sin(a)};
  view_.planes[2] = {0, -platform::Cos(b), platform::Sin(b)};
  view_.planes[3] = {0, platform::Cos(b), platform::Sin(b)};
  view_.tanY = camera.TanHalfFieldOfView();
  view_.tanX = view_.tanY * (aspect > 0 ? aspect : camera.Aspect());
  view_.screenHeight = screenHeight_;
  view_.fogFrom = fog_ && fog_->fog ? fog_->FogEnd(camera.farClip) : 0;
  // The scene's live renderers, by cells of the grid: a cell out of view skips its renderers
  // without reaching them. The sort below makes the order they come in irrelevant.
  RendererGrid& grid = RendererGrid::Of(scene);
  grid.Update();
  grid.Visit([this](const MeshBounds& cell) { return view_.Sees(cell); },
             [this](const Renderer& r) {
               if (!r.GetObject().PendingDestroy()) Add(r, r.Serial());
             });
  constexpr uint64_t drawnFrom = uint64_t{1} << 62;
  AddDrawn(scene, drawnFrom, camera, aspect);

  if (particles) {
    const Node& cam = camera.GetNode();
    for (uint32_t i = 0; i < particles->size(); ++i) {
      const ParticleSource& p = (*particles)[i];
      if (p.count == 0 || (!p.bounds.empty && !view_.Sees(p.bounds))) continue;
      DrawItem it;
      it.particles = &p;
      it.bounds = p.bounds;
      it.order = items_.size() + drawnFrom + i;
      it.material = p.material;
      it.shader = ShaderId(p.material ? p.material->shader : std::string());
      it.transparent = true;
      it.depth = Dot(p.centre - cam.Position(), cam.Forward());
      items_.push_back(it);
    }
  }

  std::sort(items_.begin(), items_.end(), ItemBefore);

  size_t firstTransparent = 0;
  while (firstTransparent < items_.size() && !items_[firstTransparent].transparent)
    ++firstTransparent;
  for (uint32_t i = 0; i < firstTransparent; ++i) {
    const DrawItem& it = items_[i];
    if (!batches_.empty()) {
      DrawBatch& last = batches_.back();
      const DrawItem& head = items_[last.first];
      if (!it.transparent && !it.deformed && !head.transparent && !head.deformed && !it.instances &&
          !head.instances && head.mesh == it.mesh && head.subMesh == it.subMesh &&
          head.material == it.material &&
          ((!it.tinted && !head.tinted) || ColorsPerInstance(it.shader))) {
        ++last.count;
        continue;
      }
    }
    batches_.push_back({i, 1});
  }
  GroupTransparent(firstTransparent);

  hasDeck_ = false;
  for (const DrawItem& it : items_)
    if (it.transparent && !it.particles && ShaderName(it.shader) == "Clouds") hasDeck_ = true;
  stats_.items = static_cast<int32_t>(items_.size());
  stats_.drawCalls = static_cast<int32_t>(batches_.size());
  for (const DrawBatch& b : batches_) {
    if (b.count > 1) ++stats_.batches;
    if (items_[b.first].particles) ++stats_.particleCalls;
  }
  for (const DrawItem& it : items_)
    stats_.triangles += it.particles ? 2 * static_cast<int64_t>(it.particles->count)
                                     : static_cast<int64_t>(it.indexCount / 3) * it.instanceCount;
}

void DrawList::OnScreen(const MeshBounds& box, float out[4]) const {
  constexpr float kAll = 1e30f;
  out[0] = out[1] = kAll;
  out[2] = out[3] = -kAll;
  for (int c = 0; c < 8 && !box.empty; ++c) {
    const Vec3 corner = {c & 1 ? box.max.x : box.min.x, c & 2 ? box.max.y : box.min.y,
                         c & 4 ? box.max.z : box.min.z};
    const Vec3 p = view_.inverse * (corner - view_.position);
    if (p.z < 1e-3f) break;
    const float x = p.x / (p.z * view_.tanX), y = p.y / (p.z * view_.tanY);
    out[0] = std::min(out[0], x - kScreenSlack);
    out[1] = std::min(out[1], y - kScreenSlack);
    out[2] = std::max(out[2], x + kScreenSlack);
    out[3] = std::max(out[3], y + kScreenSlack);
    if (c == 7) return;
  }
  out[0] = out[1] = -kAll;
  out[2] = out[3] = kAll;
}

bool DrawList::OneCall(const DrawItem& a, const DrawItem& b) const {
  if (a.particles || b.particles)
    return a.particles && b.particles && a.material == b.material &&
           a.particles->stretch == b.particles->stretch;
  return !a.deformed && !b.deformed && !a.instances && !b.instances && a.mesh == b.mesh &&
         a.subMesh == b.subMesh && a.material == b.material &&
         ((!a.tinted && !b.tinted) || ColorsPerInstance(a.shader));
}

void DrawList::GroupTransparent(size_t first) {
  // The cloud deck's layers are drawn in a pass of their own, before everything else blends:
  // nothing is ordered against them.
  int32_t clouds = -1;
  for (size_t s = 0; s < shaderNames_.size(); ++s)
    if (shaderNames_[s] == "Clouds") clouds = static_cast<int32_t>(s);
  const auto inDeck = [clouds](const DrawItem& it) { return !it.particles && it.shader == clouds; };
  const uint32_t none = UINT32_MAX;
  const size_t n = items_.size() - first;
  groups_.clear();
  next_.assign(n, none);
  rects_.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    const DrawItem& it = items_[first + i];
    OnScreen(it.bounds, rects_[i].v);
    Group* joined = nullptr;
    if (groupTransparent_ && inDeck(it)) {
      // The deck's pass draws nothing else: a layer joins the last layer before it that it may
      // share a call with, whatever lies between in the list.
      for (size_t g = groups_.size(); g-- > 0;) {
        const DrawItem& head = items_[first + groups_[g].head];
        if (!inDeck(head)) continue;
        if (OneCall(head, it)) joined = &groups_[g];
        break;
      }
    } else if (groupTransparent_) {
      // Back through what is drawn before it, to the last group it may join; anything on the
      // same screen in between keeps it where it is.
      for (size_t g = groups_.size(); g-- > 0;) {
        Group& candidate = groups_[g];
        const DrawItem& head = items_[first + candidate.head];
        if (inDeck(head)) continue;
        if (OneCall(head, it)) {
          joined = &candidate;
          break;
        }
        // An additive emitter and another particle one pass each other wherever they are: where
        // they overlap, the light lands on the other particles rather than under them, a few
        // pixels of a frame, for far fewer calls (a healed tree's glints and leaves).
        if (it.particles && head.particles && (Additive(it.material) || Additive(head.material)))
          continue;
        bool covers = false;
        for (uint32_t k = candidate.head; k != none && !covers; k = next_[k])
          covers = Overlap(rects_[k].v, rects_[i].v);
        if (covers) break;
      }
    }
    if (joined) {
      next_[joined->tail] = i;
      joined->tail = i;
      ++joined->count;
    } else {
      groups_.push_back({i, i, 1});
    }
  }
  regrouped_.clear();
  for (const Group& g : groups_) {
    batches_.push_back({static_cast<uint32_t>(first + regrouped_.size()), g.count});
    for (uint32_t i = g.head; i != none; i = next_[i])
      regrouped_.push_back(items_[first + i]);
  }
  std::copy(regrouped_.begin(), regrouped_.end(), items_.begin() + static_cast<ptrdiff_t>(first));
}

}  // namespace platform
