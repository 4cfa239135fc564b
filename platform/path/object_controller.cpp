/*
 * Keeps a list of template copies in step with a wanted count and sets each one's place from its
 * index in that list. Creation, a new path, a path change and a new count lead to Fill, which
 * trims or grows the list and ends in PlaceAll, or straight to PlaceAll when the count stands.
 * Placement and random draws are worked out afresh from the index each time, so the order of
 * spawned_ is what ties a copy to its spot. The path is listened to only between OnEnable and
 * OnDisable.
 */
#include "platform/path/object_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/log/log.h"
#include "platform/path/number_text.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/type_builder.h"

namespace platform {

void ObjectController::Describe(TypeBuilder<ObjectController>& t) {
  t.Field("path", &ObjectController::path);
  t.Field("objects", &ObjectController::objects).Help("The templates copies are made from.");
  t.Field("spawnCount", &ObjectController::spawnCount);
  t.Field("copiesPer100Units", &ObjectController::copiesPer100Units)
      .Range(0, 1000)
      .Help("Above 0: the spawn count follows the path's length, so many per 100 units.");
  t.Field("iteration", &ObjectController::iteration);
  t.Field("seed", &ObjectController::seed)
      .Help("Drives Random iteration and the random offsets; the same seed, the same copies.");
  t.Field("from", &ObjectController::from).Range(0, 1);
  t.Field("to", &ObjectController::to).Range(0, 1);
  t.Field("offset", &ObjectController::offset)
      .Help("In the path's frame: x right, y up, z further along the path.");
  t.Field("randomOffset", &ObjectController::randomOffset)
      .Help("Half-ranges per axis of a random shift added to the offset.");
  t.Field("applyRotation", &ObjectController::applyRotation)
      .Help("Copies face along the path; otherwise they keep their templates' rotation.");
  t.State("spawned", &ObjectController::spawned_);
}

// Reports the first rule broken and stops. Equal from and to pass, which puts every copy at one
// distance.
bool ObjectController::Validate(const ObjectController& c, std::string& field,
                                std::string& reason) {
  if (c.spawnCount < 0) {
    field = "spawnCount";
    reason = "spawnCount must be 0 or more, found " + std::to_string(c.spawnCount);
    return false;
  }
  if (c.from > c.to) {
    field = "from";
    reason = "from (" + NumberText(c.from) + ") must not be beyond to (" + NumberText(c.to) + ")";
    return false;
  }
  // Written as a negated test so that NaN is refused along with negative values.
  if (!(c.randomOffset.x >= 0 && c.randomOffset.y >= 0 && c.randomOffset.z >= 0)) {
    field = "randomOffset";
    reason = "randomOffset holds half-ranges, which must be 0 or more";
    return false;
  }
  return true;
}

void ObjectController::OnCreate() {
  // A copy of a controller arrives with copies of its spawned objects: keep those that are
  // children here, and fill up from there.
  std::erase_if(spawned_, [this](const ObjectRef& r) {
    // An entry with another parent is only forgotten here, not destroyed.
    const SceneObject* o = r.Get();
    return !o || o->Parent() != &GetObject();
  });
  CountFromLength();
  Fill();
}

void ObjectController::OnEnable() {
  link_.Listen(path.Get(), *this, *this);
  PlaceAll();
}

void ObjectController::OnDisable() {
  link_.Stop(*this);
}

void ObjectController::OnPathChanged(Path&) {
  Refit();
}

// Fill ends by placing every copy, so PlaceAll is called directly only when the count did not
// change.
void ObjectController::Refit() {
  const int32_t before = spawnCount;
  CountFromLength();
  if (spawnCount != before)
    Fill();
  else
    PlaceAll();
}

void ObjectController::CountFromLength() {
  const Path* p = path.Get();
  // Without a density or a path, the count set by hand stays.
  if (!(copiesPer100Units > 0) || !p) return;
  // A hair over the product, so a 200-unit road measured as 199.9999 still gets its 8 copies.
  const double n = std::floor(double(p->Length()) * copiesPer100Units / 100 + 1e-3);
  // Clamped while still a double, so a huge product cannot overflow the cast.
  spawnCount = static_cast<int32_t>(std::clamp(n, 0.0, double(kMaxCopiesFromLength)));
}

// Before creation the number is only stored, and OnCreate fills to it. With copiesPer100Units
// above 0, the next Refit replaces it.
void ObjectController::SetSpawnCount(int32_t n) {
  spawnCount = n < 0 ? 0 : n;
  if (Created()) Fill();
}

void ObjectController::SetPath(Path* p) {
  path = p;
  // While disabled, listening waits for OnEnable.
  if (ActiveAndEnabled()) link_.Listen(p, *this, *this);
  if (Created()) Refit();
}

Random ObjectController::DrawsFor(int32_t i, uint32_t stream) const {
  // Seed 1 and copy 3 give key 4294967299. Doubling leaves the lowest bit for the stream: 0 picks
  // the template, 1 shifts the place, so neither draw disturbs the other.
  const uint64_t key = (uint64_t(uint32_t(seed)) << 32) | uint32_t(i);
  return Random(key * 2 + stream);
}

const Template* ObjectController::TemplateFor(int32_t i) const {
  int32_t usable = 0;
  for (const Template& t : objects)
    usable += t.root ? 1 : 0;
  if (usable == 0) return nullptr;
  // The pick counts only entries with a root. With the second of three entries empty, copy 3 gets
  // 3 % 2 = 1, which the walk below resolves to the third entry.
  int32_t pick = iteration == SpawnIteration::kRandom ? DrawsFor(i, 0).Below(usable) : i % usable;
  for (const Template& t : objects) {
    if (!t.root) continue;
    if (pick-- == 0) return &t;
  }
  return nullptr;
}

void ObjectController::Fill() {
  // Copies destroyed from outside leave a gap that is filled again.
  std::erase_if(spawned_, [](const ObjectRef& r) { return !r.Get() || r->PendingDestroy(); });
  // Extras leave from the back, so the copies that stay keep their index, and with it their draws.
  while (static_cast<int32_t>(spawned_.size()) > spawnCount) {
    if (SceneObject* o = spawned_.back().Get()) GetScene().Destroy(*o);
    spawned_.pop_back();
  }
  while (static_cast<int32_t>(spawned_.size()) < spawnCount) {
    const Template* t = TemplateFor(static_cast<int32_t>(spawned_.size()));
    if (!t) {
      if (!warnedEmpty_)
        if (Log* log = GetScene().GetServices().Find<Log>())
          log->Warning("ObjectController " + GetObject().Path() + ": no template to copy");
      warnedEmpty_ = true;
      // Without this exit the loop would never end, as the list cannot grow.
      break;
    }
    spawned_.emplace_back(&Instantiate(*t->root, GetScene(), &GetObject()));
  }
  PlaceAll();
}

void ObjectController::PlaceAll() {
  const Path* p = path.Get();
  if (ActiveAndEnabled()) link_.Keep(path.Get(), *this, *this);
  if (!p) return;
  const float length = p->Length();
  const int32_t n = static_cast<int32_t>(spawned_.size());
  for (int32_t i = 0; i < n; ++i) {
    SceneObject* o = spawned_[i].Get();
    if (!o) continue;
    // With from 0.2, to 0.8, a length of 100 and four copies, the distances are 20, 40, 60 and 80.
    // A lone copy stands at from, which also avoids dividing by zero.
    const float f = n > 1 ? float(i) / float(n - 1) : 0.0f;
    Vec3 local = offset;
    if (randomOffset != Vec3::Zero()) {
      // A generator made anew for each copy and drawn in a fixed x, y, z order repeats the same
      // shift on every placement.
      Random r = DrawsFor(i, 1);
      local.x += r.Range(-randomOffset.x, randomOffset.x);
      local.y += r.Range(-randomOffset.y, randomOffset.y);
      local.z += r.Range(-randomOffset.z, randomOffset.z);
    }
    // Evaluate clamps the distance, so a z shift past either end leaves the copy at that end.
    const PathSample s = p->Evaluate(length * LerpUnclamped(from, to, f) + local.z);
    const Vec3 position = s.position + s.Right() * local.x + s.up * local.y;
    if (applyRotation)
      o->GetNode().SetPositionAndRotation(position, s.Rotation());
    else
      o->GetNode().SetPosition(position);
  }
}

}  // namespace platform
