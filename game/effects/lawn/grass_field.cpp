/*
 * Builds one mesh holding a ground strip and, after it, a triangle for each blade of grass.
 * Validate bounds the settings, OnFirstActive borrows a spare mesh, has Build fill it and gives it
 * to the object's renderer, and OnDestroy undoes that in reverse. Build places everything by
 * sampling the path at a distance and stepping sideways from it, so the grass follows the path's
 * bends and slopes.
 */
#include "game/effects/lawn/grass_field.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/scene_object.h"
#include "platform/math/trig.h"
#include "platform/render/renderer.h"
#include "platform/render/spare_meshes.h"
#include "platform/scene/type_builder.h"

namespace Wexo::Lawn {

void GrassField::Describe(platform::TypeBuilder<GrassField>& t) {
  t.Field("path", &GrassField::path).Required();
  t.Field("from", &GrassField::from).Help("This field's stretch of the path, in units.");
  t.Field("to", &GrassField::to);
  t.Field("lawnFrom", &GrassField::lawnFrom).Help("The whole lawn's stretch (the mask's v).");
  t.Field("lawnTo", &GrassField::lawnTo);
  t.Field("halfWidth", &GrassField::halfWidth).Help("The lawn's half width (the mask's u).");
  t.Field("density", &GrassField::density).Help("Blades per square unit; 0: the bed only.");
  t.Field("bladeHeight", &GrassField::bladeHeight);
  t.Field("bladeWidth", &GrassField::bladeWidth);
  t.Field("lift", &GrassField::lift).Help("Height above the path.");
  t.Field("seed", &GrassField::seed);
  t.State("blades", &GrassField::blades_);
}

namespace {

// A small generator of its own, so the grass takes nothing from the game's random stream.
struct Lcg {
  // The whole state; unsigned arithmetic wraps at 32 bits, which the generator relies on. The same
  // starting state gives the same sequence.
  uint32_t state;
  float Next() {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits divided by 2^24: a float holds each such value exactly, so the result can be
    // 0 but never reaches 1.
    return static_cast<float>(state >> 8) / 16777216.0f;
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

}  // namespace

// Reports the first rule broken, through field and reason. The comparisons are written as !(a > b)
// so that a NaN, which fails every comparison, is refused too.
bool GrassField::Validate(const GrassField& g, std::string& field, std::string& reason) {
  auto fail = [&](const char* f, std::string r) {
    field = f;
    reason = std::move(r);
    return false;
  };
  if (!(g.to > g.from)) return fail("to", "the field must end after it begins (from < to)");
  if (!(g.lawnTo > g.lawnFrom)) return fail("lawnTo", "the lawn must end after it begins");
  if (!(g.halfWidth > 0)) return fail("halfWidth", "must be above 0");
  if (!(g.density >= 0)) return fail("density", "must be 0 or more");
  // Worked out in double and checked before Build turns the same product into an int32_t. Density
  // 100 over 20 units at half width 3 gives 100 * 20 * 6 = 12000 blades, within the limit.
  const double blades = double(g.density) * (g.to - g.from) * 2 * g.halfWidth;
  if (blades > kMaxBlades)
    return fail("density", "makes " + std::to_string(static_cast<int64_t>(blades)) +
                               " blades, above " + std::to_string(kMaxBlades) + " per field");
  return true;
}

// Without a path no mesh is taken, and OnDestroy uses the null mesh_ to see that there is nothing
// to give back.
void GrassField::OnFirstActive() {
  const platform::Path* p = path.Get();
  if (!p) return;
  mesh_ = Service<platform::SpareMeshes>().Take();
  Build(*p);
  if (auto* r = GetObject().GetBehaviour<platform::Renderer>()) r->SetMesh(mesh_.get());
}

void GrassField::OnDestroy() {
  if (!mesh_) return;
  // The renderer lets go of the mesh first, since once handed back it may be taken and refilled by
  // another field.
  if (auto* r = GetObject().GetBehaviour<platform::Renderer>()) r->SetMesh(nullptr);
  Service<platform::SpareMeshes>().HandBack(std::move(mesh_));
}

void GrassField::Build(const platform::Path& p) {
  const float length = lawnTo - lawnFrom;
  // Measured against the whole lawn, not this field's from..to, so several fields along one lawn
  // address the same mask. On a lawn from 0 to 100 with half width 3, s = 25 and x = 0 give (0.5,
  // 0.25).
  const auto uv = [&](float s, float x) {
    return platform::TexCoord{(x + halfWidth) / (2 * halfWidth), (s - lawnFrom) / length};
  };
  // Sections are one unit long except a shorter last one: from 0 to 2.5 makes 3 sections, with
  // vertex pairs at 0, 1, 2 and 2.5.
  const int32_t sections = std::max(1, static_cast<int32_t>(std::ceil(to - from)));
  // The multiplication spreads neighbouring seeds, such as 1 and 2, to distant starting states.
  Lcg rng{static_cast<uint32_t>(seed) * 2654435761u + 12345u};
  blades_ = static_cast<int32_t>(density * (to - from) * 2 * halfWidth);
  const size_t bedVertices = static_cast<size_t>(sections + 1) * 2;
  // Exact sizes: two vertices for each cross line of the bed and six indices a section, then three
  // of each per blade. Every entry is written below, so nothing depends on what a reused mesh
  // held.
  mesh_->Resize(bedVertices + static_cast<size_t>(blades_) * 3,
                static_cast<size_t>(sections) * 6 + static_cast<size_t>(blades_) * 3);
  auto& pos = mesh_->EditPositions();
  auto& nor = mesh_->EditNormals();
  auto& uvs = mesh_->EditUvs();
  auto& col = mesh_->EditColors();
  auto& idx = mesh_->EditIndices();
  // The bed: a strip across the lawn, facing up.
  for (int32_t k = 0; k <= sections; ++k) {
    const float s = std::min(to, from + static_cast<float>(k));
    const platform::PathSample at = p.Evaluate(s);
    for (int side = 0; side < 2; ++side) {
      const float x = side ? halfWidth : -halfWidth;
      const size_t v = static_cast<size_t>(k) * 2 + side;
      pos[v] = at.position + at.Right() * x + at.up * lift;
      nor[v] = at.up;
      uvs[v] = uv(s, x);
      col[v] = {1, 1, 1, 0};
    }
  }
  size_t n = 0;
  for (int32_t k = 0; k < sections; ++k) {
    const auto a = static_cast<uint32_t>(k * 2);
    // Clockwise seen from above: left, left ahead, right.
    const uint32_t tri[6] = {a, a + 2, a + 1, a + 1, a + 2, a + 3};
    for (uint32_t t : tri)
      idx[n++] = t;
  }
  // The blades: a thin triangle each, root pair on the bed, tip above and a little aside.
  for (int32_t b = 0; b < blades_; ++b) {
    // Each draw moves the generator on, so adding, removing or reordering one changes the look of
    // all the blades that follow.
    const float s = rng.Range(from, to), x = rng.Range(-halfWidth, halfWidth);
    const platform::PathSample at = p.Evaluate(s);
    const platform::Vec3 root = at.position + at.Right() * x + at.up * lift;
    // Facing back along the path (towards the chase camera), turned up to 50 degrees.
    const float yaw = rng.Range(-0.87f, 0.87f);
    // The blade's width direction: the path's right at yaw 0, swung about the up axis as yaw
    // grows.
    const platform::Vec3 across = at.Right() * platform::Cos(yaw) + at.forward * platform::Sin(yaw);
    const platform::Vec3 facing = platform::Cross(across, at.up) * -1.0f;
    const float h = bladeHeight * rng.Range(0.65f, 1.25f);
    const float w = bladeWidth * rng.Range(0.8f, 1.3f);
    // Both parts scale with h, so tall and short blades lean at the same angles. The lean is added
    // to the tip alone and the root stays put.
    const platform::Vec3 lean =
        across * rng.Range(-0.35f, 0.35f) * h + at.forward * rng.Range(0.0f, 0.25f) * h;
    const float shade = rng.Range(0.82f, 1.12f);
    const size_t v = bedVertices + static_cast<size_t>(b) * 3;
    pos[v] = root - across * (w * 0.5f);
    pos[v + 1] = root + at.up * h + lean;
    pos[v + 2] = root + across * (w * 0.5f);
    // Tilted about 31 degrees upwards from the blade's face, so its lighting comes nearer to the
    // bed's.
    const platform::Vec3 normal = (facing + at.up * 0.6f).Normalized();
    // All three corners take the root's coordinates, so a blade reads a single spot of the mask
    // and bends as one piece.
    const platform::TexCoord t = uv(s, x);
    for (size_t c = 0; c < 3; ++c) {
      nor[v + c] = normal;
      uvs[v + c] = t;
      col[v + c] = {shade, shade, shade, c == 1 ? 1.0f : 0.0f};
    }
    // Clockwise seen from the camera's side.
    const uint32_t first = static_cast<uint32_t>(v);
    idx[n++] = first;
    idx[n++] = first + 1;
    idx[n++] = first + 2;
  }
  mesh_->MarkChanged();
}

}  // namespace Wexo::Lawn
