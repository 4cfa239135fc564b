#pragma once
// The level's reusable effect objects, leaf spawners and leaves, made once when the level is
// created and handed out again and again, so nothing is made while the character runs.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/describe.h"
#include "platform/scene/template.h"
#include "platform/sequence/sequence.h"

namespace game {

// The world's leaves, which the pool makes and hands out; only its source needs them whole.
class LeafSpawner;
class LeafMove;

class ObjectPool : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "ObjectPool";
  static void Describe(platform::TypeBuilder<ObjectPool>& t);
  static bool Validate(const ObjectPool& p, std::string& field, std::string& reason);

  // The single instance; the last one created wins.
  static platform::Ref<ObjectPool> SharedInstance;

  // The effect slots, in the order of "objects" in every level scene (tools/make_levels.py).
  enum EffectSlot : int32_t {
    kTreeWither = 0,    // the world got worse: a tree on screen withers
    kCollectGreen = 1,  // a natural item collected
    kCollectRed = 2,    // a harmful item collected
    kTreeHeal = 3,      // the world got better: a tree on screen heals
    kBlockHit = 4,      // the character ran into a block obstacle
  };

  ObjectPool() : isNotEnough(true) {}

  void OnCreate() override;
  void OnFirstActive() override;

  platform::SceneObject* GetPooledObject(int32_t _index);
  platform::SceneObject* GetPooledEffect(int32_t _index, float _delay);
  LeafSpawner* GetPooledLeafSpawner();
  LeafMove* GetPooledLeafMove();

  std::vector<platform::Template> objects;
  std::vector<std::vector<platform::ObjectRef>> lists;
  std::vector<int32_t> amountPool;
  platform::TemplateOf<LeafSpawner> leafSpawnerPrefab;
  std::vector<platform::Ref<LeafSpawner>> leafSpawners;
  int32_t leafSpawnerCount = 0;
  platform::TemplateOf<LeafMove> leafMovePrefab;
  std::vector<platform::Ref<LeafMove>> leafList;
  int32_t leafMoveCount = 0;

 private:
  // A copy of `original`: under the pool and switched off, or (parentless) at the scene's root
  // and switched on, as each request wants it.
  platform::SceneObject& Make(const platform::SceneObject& original, bool underPool, bool active);
  bool HasSlot(int32_t index, const char* request);
  platform::Sequence OpenCloseObject(platform::ObjectRef _gameObject, float _delay);

  bool isNotEnough;
};

}  // namespace game
