#pragma once
// The world's mood: one per level. It keeps a healthy and a polluted colour for every coloured
// surface of the world, finds the props that follow the score when created, and on every new
// score moves the whole world from the look it shows now to the new score's look in one second
// (at once for the start score). At a score of 0 it hangs the rain cloud over the character.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/color.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/render/toon_tints.h"
#include "platform/scene/describe.h"
#include "platform/sequence/sequence.h"

namespace platform {
class Node;
class SkinnedMeshRenderer;
}  // namespace platform

namespace game {

class PlayerMove;
class TreeController;
class BlendTreeController;
class FlowerController;
class BarrelController;
class ChangeMatColor;
struct ColorPair;

class NatureController : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "NatureController";
  static void Describe(platform::TypeBuilder<NatureController>& t);

  // The single instance; the last one created wins.
  static platform::Ref<NatureController> shared;

  void OnCreate() override;
  void OnFirstActive() override;

  // Tells the props of the new score and begins the transition towards balance / 100; isFirst
  // (the call made when first active) makes it take no time and holds back the blend-shape
  // trees' effects. Writes a "nature" event to the trace.
  void Check(int32_t balance, bool isFirst);

  // The running transition's target, for the state dump and tests (-1 before the first Check).
  float TransitionTarget() const { return transitionTarget; }
  size_t PropCount() const {
    return treeControllers.size() + blendTree.size() + flowers.size() + barrels.size() +
           changeMatColorScripts.size();
  }

  platform::Ref<PlayerMove> player;
  platform::Material* skyBox = nullptr;
  platform::ColorRGBA skyColor, equatorColor, groundColor, cloudsLightColor, cloudsShadowColor;
  platform::ColorRGBA badSkyColor, badEquatorColor, badGroundColor, badCloudsLightColor,
      badCloudsShadowColor;
  platform::ColorRGBA roadColor, roadHighColor, roadShadowColor;
  platform::ColorRGBA badRoadColor, badRoadHighColor, badRoadShadowColor;
  platform::ColorRGBA planeColor, planeHighColor, planeShadowColor;
  platform::ColorRGBA planeBadColor, planeBadHighColor, planeBadShadowColor;
  platform::Ref<platform::Renderer> planeRenderer;
  platform::ColorRGBA fogColor, fogBadColor;
  platform::Material* mountainMat = nullptr;
  platform::ColorRGBA mountColor, mountHighColor, mountShadowColor;
  platform::ColorRGBA mountBadColor, mountBadHighColor, mountBadShadowColor;
  platform::Material* waterMat = nullptr;
  platform::ColorRGBA waterDeepColor, waterShadowColor;
  platform::ColorRGBA waterBadDeepColor, waterBadShadowColor;
  float startVal = 0;
  platform::ObjectRef rain;
  platform::Material* greenLeafMat = nullptr;
  platform::ColorRGBA leafColor, leafHighColor, leafShadowColor;
  platform::ColorRGBA leafBadColor, leafBadHighColor, leafBadShadowColor;

 private:
  // One slot's colours on a prop, taken from the prop.
  struct PropTint {
    platform::ColorRGBA bad[3], span[3];  // main, highlight, shadow: polluted, healthy - polluted
    // The light copy's entry, written straight; kNone: through the renderer (a full copy, or a
    // slot it lacks).
    uint32_t tint = platform::ToonTints::kNone;
    uint32_t slot = 0;
    platform::Renderer* renderer = nullptr;
  };
  // What the props do in a transition frame, gathered from them at its first frame (played the
  // long way, through each prop) and replayed in plain loops while nothing they reach is gone:
  // the same writes in the same order, each kind of prop's in a row of its own.
  struct PropBlends {
    std::vector<platform::Node*> leaves;  // the leaf-cluster trees' clusters
    std::vector<PropTint> treeTints;
    std::vector<platform::SkinnedMeshRenderer*> blendShapes;  // the blend trees'
    std::vector<PropTint> blendTints;
    std::vector<platform::SkinnedMeshRenderer*> flowerShapes;
    std::vector<PropTint> flowerTints;
    std::vector<PropTint> matTints;  // the tinted props
    platform::ToonTints* tints = nullptr;
    uint64_t releases = 0, removals = 0;
    bool gathered = false;
    bool foreign = false;  // a prop reaches into another scene: the long way until the next
  };

  void ChangeColor(float _lerp, bool isFirst);
  void GatherProps();
  bool PropsGathered() const;
  void AddTint(std::vector<PropTint>& out, platform::Renderer& r, size_t slot, ColorPair main,
               ColorPair high, ColorPair shadow);
  void BlendTints(const std::vector<PropTint>& tints, float t);
  static void SetWeights(const std::vector<platform::SkinnedMeshRenderer*>& shapes, float weight);
  platform::Sequence RainMove();

  std::vector<platform::Ref<TreeController>> treeControllers;
  std::vector<platform::Ref<BlendTreeController>> blendTree;
  std::vector<platform::Ref<FlowerController>> flowers;
  std::vector<platform::Ref<BarrelController>> barrels;
  std::vector<platform::Ref<ChangeMatColor>> changeMatColorScripts;
  platform::Ref<platform::Renderer> pathRenderer;
  float transitionTarget = -1;
  PropBlends props_;
};

}  // namespace game
