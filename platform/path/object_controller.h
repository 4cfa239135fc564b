#pragma once
// Spawns copies of templates along a path, as children of its own object, evenly spaced by
// distance between two fractions of the path. Like a pool it fills itself when created; a
// path change moves the copies it has rather than making new ones.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/vec3.h"
#include "platform/path/path.h"
#include "platform/random/random.h"
#include "platform/scene/describe.h"
#include "platform/scene/enum_names.h"
#include "platform/scene/template.h"

namespace platform {

// Which template each copy is made from: in list order, going round, or drawn from the seed.
enum class SpawnIteration : int32_t { kOrdered = 0, kRandom = 1 };

template <>
struct EnumNames<SpawnIteration> {
  static constexpr std::pair<SpawnIteration, const char*> kNames[] = {
      {SpawnIteration::kOrdered, "Ordered"},
      {SpawnIteration::kRandom, "Random"},
  };
};

class ObjectController : public Behaviour, public PathListener {
 public:
  static constexpr std::string_view kTypeName = "ObjectController";
  static void Describe(TypeBuilder<ObjectController>& t);
  static bool Validate(const ObjectController& c, std::string& field, std::string& reason);

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnPathChanged(Path& changed) override;

  // Growing copies only the new ones; shrinking destroys the extras (at the frame's end, as
  // every destruction). Either way every copy is placed again.
  void SetSpawnCount(int32_t n);
  int32_t SpawnCount() const { return spawnCount; }
  // The copies there are, in placement order (fewer than the count when no template is set).
  const std::vector<ObjectRef>& Spawned() const { return spawned_; }
  // A count taken from the path's length stops here, however long the path.
  static constexpr int32_t kMaxCopiesFromLength = 10000;
  void SetPath(Path* p);
  Path* GetPath() const { return path.Get(); }
  // Places every copy again (after changing from, to or the offsets).
  void PlaceAll();

  Ref<Path> path;
  std::vector<Template> objects;
  int32_t spawnCount = 0;
  float copiesPer100Units = 0;
  SpawnIteration iteration = SpawnIteration::kOrdered;
  int32_t seed = 0;
  float from = 0;
  float to = 1;
  Vec3 offset;
  Vec3 randomOffset;
  bool applyRotation = true;

 private:
  // Draws for copy i depend on the seed and i alone, so growing or shrinking never changes
  // the copies that stay.
  Random DrawsFor(int32_t i, uint32_t stream) const;
  const Template* TemplateFor(int32_t i) const;
  void Fill();
  // Sets spawnCount from the path's length when copiesPer100Units asks for it.
  void CountFromLength();
  // After a path change: a new count where the length sets it, every copy placed again.
  void Refit();

  std::vector<ObjectRef> spawned_;
  bool warnedEmpty_ = false;
  PathLink link_;
};

}  // namespace platform
