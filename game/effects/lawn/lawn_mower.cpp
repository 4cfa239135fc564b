/*
 * Keeps a texture of the lawn in which texels the character has passed over are set to 1. OnCreate
 * makes the texture and hands it to the material; OnFrame then joins the last known position to
 * the current one and passes that segment to Stroke, which finds the texels near it. Stroke only
 * ever raises texels to 1, so marks build up for as long as the mask lives. Positions are pairs of
 * distance along the path and sideways offset, both in units.
 */
#include "game/effects/lawn/lawn_mower.h"

#include <algorithm>
#include <cmath>

#include "platform/compute/compute_codecs.h"
#include "platform/core/node.h"
#include "platform/core/scene_object.h"
#include "platform/render/render_codecs.h"
#include "platform/render/shader.h"
#include "platform/scene/type_builder.h"

namespace Wexo::Lawn {

void LawnMower::Describe(platform::TypeBuilder<LawnMower>& t) {
  t.Field("material", &LawnMower::material).Required().Help("Receives the mask under textureName.");
  t.Field("textureName", &LawnMower::textureName);
  t.Field("width", &LawnMower::width).Help("Mask texels across the lawn.");
  t.Field("height", &LawnMower::height).Help("Mask texels along the lawn.");
  t.Field("follower", &LawnMower::follower).Required().Help("Carries the character along.");
  t.Field("character", &LawnMower::character)
      .Required()
      .Help("Its local x is the sideways offset from the path.");
  t.Field("from", &LawnMower::from).Help("Where the lawn begins along the path, in units.");
  t.Field("to", &LawnMower::to).Help("Where it ends.");
  t.Field("halfWidth", &LawnMower::halfWidth).Help("The lawn's half width, in units.");
  t.Field("radius", &LawnMower::radius).Help("Half the marking's width, in units.");
  t.State("mask", &LawnMower::maskView_);
}

bool LawnMower::Validate(const LawnMower& m, std::string& field, std::string& reason) {
  auto fail = [&](const char* f, std::string r) {
    field = f;
    reason = std::move(r);
    return false;
  };
  // Below 8 texels a side, PercentageChecker would have no full 8 x 8 group to measure.
  if (m.width < 8 || m.width > kMaxSide)
    return fail("width", "8 to 4096 texels, found " + std::to_string(m.width));
  if (m.height < 8 || m.height > kMaxSide)
    return fail("height", "8 to 4096 texels, found " + std::to_string(m.height));
  // Stroke divides by texel sizes derived from this length and from halfWidth, so neither may be
  // zero. The negated form also refuses NaN.
  if (!(m.to > m.from)) return fail("to", "the lawn must end after it begins (from < to)");
  if (!(m.halfWidth > 0)) return fail("halfWidth", "must be above 0");
  if (!(m.radius > 0)) return fail("radius", "must be above 0");
  return true;
}

void LawnMower::OnCreate() {
  // Made with the level, before anything is first active: the measurement and the setters
  // find it in the material.
  mask_ = std::make_shared<platform::RenderTexture>(
      platform::RenderTextureDesc{width, height, 0, platform::RenderTextureFormat::kRFloat, true});
  std::string error;
  mask_->Create(error);  // the sizes were checked when the scene was read
  // A plain pointer beside the owning one, through which Describe exposes the mask as state.
  maskView_ = mask_.get();
  material->SetRenderTexture(platform::PropertyToId(textureName), mask_);
}

void LawnMower::OnFrame() {
  const platform::PathFollower* f = follower.Get();
  const platform::SceneObject* c = character.Get();
  // The last position is kept while either is missing; when both are back, the test below decides
  // between joining up and starting afresh.
  if (!f || !c) return;
  const float s = f->Distance(), x = c->GetNode().LocalPosition().x;
  // A jump (a restart, a teleport) starts a new stroke instead of mowing a line across.
  if (!hasLast_ || std::fabs(s - lastS_) > 4 * radius) {
    lastS_ = s;
    lastX_ = x;
    hasLast_ = true;
  }
  Stroke(lastS_, lastX_, s, x);
  lastS_ = s;
  lastX_ = x;
}

// Works on the texture as a grid of width x height, so both fields must still be what they were
// when OnCreate made it.
void LawnMower::Stroke(float s0, float x0, float s1, float x1) {
  platform::RenderTexture& m = *mask_;
  const float length = to - from;
  // With the default 64 x 512 mask on a lawn 6 units wide and 100 long, a texel covers 0.09375 by
  // about 0.195 units. Distances are therefore compared in units, not texels, or the mark would
  // come out stretched.
  const float du = 2 * halfWidth / static_cast<float>(width);  // units per texel across
  const float dv = length / static_cast<float>(height);        // and along
  const float r = radius;
  // The texels whose centres may lie within r of the stroke.
  const auto column = [&](float x) { return (x + halfWidth) / du - 0.5f; };
  const auto row = [&](float s) { return (s - from) / dv - 0.5f; };
  // The half texel in column makes whole numbers fall on texel centres. With the defaults, a
  // stroke along x = 0 with radius 1 spans columns 20.8 to 42.2, widened to 20..43 and then cut to
  // the mask.
  const int32_t i0 = std::max(0, static_cast<int32_t>(std::floor(column(std::min(x0, x1) - r))));
  const int32_t i1 =
      std::min(width - 1, static_cast<int32_t>(std::ceil(column(std::max(x0, x1) + r))));
  const int32_t j0 = std::max(0, static_cast<int32_t>(std::floor(row(std::min(s0, s1) - r))));
  const int32_t j1 =
      std::min(height - 1, static_cast<int32_t>(std::ceil(row(std::max(s0, s1) + r))));
  // A stroke wholly off the lawn leaves an empty range after the cut.
  if (i0 > i1 || j0 > j1) return;
  const float ex = x1 - x0, es = s1 - s0;
  const float e2 = ex * ex + es * es;
  int32_t changedFrom = -1, changedTo = -1;
  for (int32_t j = j0; j <= j1; ++j) {
    const float s = from + (static_cast<float>(j) + 0.5f) * dv;
    for (int32_t i = i0; i <= i1; ++i) {
      const float x = -halfWidth + (static_cast<float>(i) + 0.5f) * du;
      // Distance from the texel's centre to the stroke's segment, in units.
      float t = e2 > 0 ? ((x - x0) * ex + (s - s0) * es) / e2 : 0;
      // Held to the segment's ends, which gives the stroke round caps; a character standing still
      // has e2 = 0 and marks a disc.
      t = std::clamp(t, 0.0f, 1.0f);
      const float px = x0 + ex * t - x, ps = s0 + es * t - s;
      // Texels already marked are skipped so that going over mown grass reports no changed rows.
      if (px * px + ps * ps > r * r || m.Get(i, j) >= 1) continue;
      m.Set(i, j, 1);
      // Rows are visited in rising order, so the first write gives the lowest changed row and the
      // latest write the highest.
      if (changedFrom < 0) changedFrom = j;
      changedTo = j;
    }
  }
  // Only the rows written, so the measurement reads only those again.
  if (changedFrom >= 0) m.MarkRowsChanged(changedFrom, changedTo);
}

}  // namespace Wexo::Lawn
