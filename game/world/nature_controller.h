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
#include "platform/scene/describe.h"
#include "platform/sequence/sequence.h"

namespace game {

class PlayerMove;
class TreeController;
class BlendTreeController;
class FlowerController;
class BarrelController;
class ChangeMatColor;

class NatureController : public host::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "NatureController";
  static void Describe(host::TypeBuilder<NatureController>& t);

  // The single instance; the last one created wins.
  static host::Ref<NatureController> shared;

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

  host::Ref<PlayerMove> player;
  host::Material* skyBox = nullptr;
  host::ColorRGBA skyColor, equatorColor, groundColor, cloudsLightColor, cloudsShadowColor;
  host::ColorRGBA badSkyColor, badEquatorColor, badGroundColor, badCloudsLightColor,
      badCloudsShadowColor;
  host::ColorRGBA roadColor, roadHighColor, roadShadowColor;
  host::ColorRGBA badRoadColor, badRoadHighColor, badRoadShadowColor;
  host::ColorRGBA planeColor, planeHighColor, planeShadowColor;
  host::ColorRGBA planeBadColor, planeBadHighColor, planeBadShadowColor;
  host::Ref<host::Renderer> planeRenderer;
  host::ColorRGBA fogColor, fogBadColor;
  host::Material* mountainMat = nullptr;
  host::ColorRGBA mountColor, mountHighColor, mountShadowColor;
  host::ColorRGBA mountBadColor, mountBadHighColor, mountBadShadowColor;
  host::Material* waterMat = nullptr;
  host::ColorRGBA waterDeepColor, waterShadowColor;
  host::ColorRGBA waterBadDeepColor, waterBadShadowColor;
  float startVal = 0;
  host::ObjectRef rain;
  host::Material* greenLeafMat = nullptr;
  host::ColorRGBA leafColor, leafHighColor, leafShadowColor;
  host::ColorRGBA leafBadColor, leafBadHighColor, leafBadShadowColor;

 private:
  void ChangeColor(float _lerp, bool isFirst);
  host::Sequence RainMove();

  std::vector<host::Ref<TreeController>> treeControllers;
  std::vector<host::Ref<BlendTreeController>> blendTree;
  std::vector<host::Ref<FlowerController>> flowers;
  std::vector<host::Ref<BarrelController>> barrels;
  std::vector<host::Ref<ChangeMatColor>> changeMatColorScripts;
  host::Ref<host::Renderer> pathRenderer;
  float transitionTarget = -1;
};

}  // namespace game
