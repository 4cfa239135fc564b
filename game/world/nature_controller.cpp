#include "game/world/nature_controller.h"

#include "game/runner/player_move.h"
#include "game/world/barrel_controller.h"
#include "game/world/blend_tree_controller.h"
#include "game/world/change_mat_color.h"
#include "game/world/flower_controller.h"
#include "game/world/toon_colors.h"
#include "game/world/tree_controller.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/io/json_util.h"
#include "platform/log/log.h"
#include "platform/path/road_mesh_generator.h"
#include "platform/render/render_codecs.h"
#include "platform/render/render_settings.h"
#include "platform/scene/type_builder.h"
#include "platform/tween/tween.h"

namespace game {

platform::Ref<NatureController> NatureController::shared;

void NatureController::Describe(platform::TypeBuilder<NatureController>& t) {
  using N = NatureController;
  t.Field("player", &N::player).Help("Replaced when created by the scene's first PlayerMove.");
  t.State("treeControllers", &N::treeControllers);
  t.State("blendTree", &N::blendTree);
  t.State("flowers", &N::flowers);
  t.State("barrels", &N::barrels);
  t.State("changeMatColorScripts", &N::changeMatColorScripts);
  t.Field("skyBox", &N::skyBox).Required().Group("Sky");
  for (auto [name, member] : {std::pair{"skyColor", &N::skyColor},
                              {"equatorColor", &N::equatorColor},
                              {"groundColor", &N::groundColor},
                              {"cloudsLightColor", &N::cloudsLightColor},
                              {"cloudsShadowColor", &N::cloudsShadowColor},
                              {"badSkyColor", &N::badSkyColor},
                              {"badEquatorColor", &N::badEquatorColor},
                              {"badGroundColor", &N::badGroundColor},
                              {"badCloudsLightColor", &N::badCloudsLightColor},
                              {"badCloudsShadowColor", &N::badCloudsShadowColor}})
    t.Field(name, member).Group("Sky");
  t.State("pathRenderer", &N::pathRenderer);
  for (auto [name, member] : {std::pair{"roadColor", &N::roadColor},
                              {"roadHighColor", &N::roadHighColor},
                              {"roadShadowColor", &N::roadShadowColor},
                              {"badRoadColor", &N::badRoadColor},
                              {"badRoadHighColor", &N::badRoadHighColor},
                              {"badRoadShadowColor", &N::badRoadShadowColor},
                              {"planeColor", &N::planeColor},
                              {"planeHighColor", &N::planeHighColor},
                              {"planeShadowColor", &N::planeShadowColor},
                              {"planeBadColor", &N::planeBadColor},
                              {"planeBadHighColor", &N::planeBadHighColor},
                              {"planeBadShadowColor", &N::planeBadShadowColor}})
    t.Field(name, member).Group("Road and ground");
  t.Field("planeRenderer", &N::planeRenderer).Required().Group("Road and ground");
  t.Field("fogColor", &N::fogColor).Group("Fog");
  t.Field("fogBadColor", &N::fogBadColor).Group("Fog");
  t.Field("mountainMat", &N::mountainMat).Required().Group("Mountains");
  for (auto [name, member] : {std::pair{"mountColor", &N::mountColor},
                              {"mountHighColor", &N::mountHighColor},
                              {"mountShadowColor", &N::mountShadowColor},
                              {"mountBadColor", &N::mountBadColor},
                              {"mountBadHighColor", &N::mountBadHighColor},
                              {"mountBadShadowColor", &N::mountBadShadowColor}})
    t.Field(name, member).Group("Mountains");
  t.Field("waterMat", &N::waterMat).Required().Group("Water");
  for (auto [name, member] : {std::pair{"waterDeepColor", &N::waterDeepColor},
                              {"waterShadowColor", &N::waterShadowColor},
                              {"waterBadDeepColor", &N::waterBadDeepColor},
                              {"waterBadShadowColor", &N::waterBadShadowColor}})
    t.Field(name, member).Group("Water");
  t.State("startVal", &N::startVal);
  t.Field("rain", &N::rain).Required().Help("The rain cloud, switched off in the scene.");
  t.Field("greenLeafMat", &N::greenLeafMat).Required().Group("Foliage");
  for (auto [name, member] : {std::pair{"leafColor", &N::leafColor},
                              {"leafHighColor", &N::leafHighColor},
                              {"leafShadowColor", &N::leafShadowColor},
                              {"leafBadColor", &N::leafBadColor},
                              {"leafBadHighColor", &N::leafBadHighColor},
                              {"leafBadShadowColor", &N::leafBadShadowColor}})
    t.Field(name, member).Group("Foliage");
  t.State("transitionTarget", &N::transitionTarget);
}

namespace {

template <class T>
void FindAll(const platform::Scene& scene, std::vector<platform::Ref<T>>& out) {
  std::vector<T*> found;
  scene.FindAll(found);
  out.assign(found.begin(), found.end());
}

struct WorldIds {
  int32_t sky, equator, ground, cloudsLight, cloudsShadow, blend, deep, shallow;
  static const WorldIds& Get() {
    static const WorldIds ids{
        platform::PropertyToId("_SkyColor"),          platform::PropertyToId("_EquatorColor"),
        platform::PropertyToId("_GroundColor"),       platform::PropertyToId("_CloudsLightColor"),
        platform::PropertyToId("_CloudsShadowColor"), platform::PropertyToId("_Blend"),
        platform::PropertyToId("_DeepColor"),         platform::PropertyToId("_ShalowColor")};
    return ids;
  }
};

}  // namespace

void NatureController::OnCreate() {
  shared = this;
  const platform::Scene& scene = GetScene();
  FindAll(scene, treeControllers);
  FindAll(scene, flowers);
  FindAll(scene, blendTree);
  FindAll(scene, barrels);
  FindAll(scene, changeMatColorScripts);
  if (const auto* road = scene.FindFirst<platform::RoadMeshGenerator>())
    pathRenderer = road->GetObject().GetBehaviour<platform::Renderer>();
  player = scene.FindFirst<PlayerMove>();
  if (const PlayerMove* p = player.Get()) startVal = static_cast<float>(p->balance) / 100.0f;
}

void NatureController::OnFirstActive() {
  if (const PlayerMove* p = player.Get()) Check(p->balance, true);
}

void NatureController::Check(int32_t balance, bool isFirst) {
  if (auto* trace = GetScene().GetServices().Find<platform::Trace>(); trace && trace->Enabled())
    trace->Emit({{"event", "nature"}, {"balance", balance}, {"isStart", isFirst}});
  const float target = static_cast<float>(balance) / 100.0f;
  // The props decide their effects against the look the world shows now, before it moves.
  for (const auto& r : treeControllers)
    if (TreeController* t = r.Get()) t->Check(target, true);
  for (const auto& r : blendTree)
    if (BlendTreeController* t = r.Get()) t->Check(target, isFirst, true);
  for (const auto& r : barrels)
    if (BarrelController* b = r.Get()) b->Check(balance);

  platform::Tweener& tweener = Service<platform::Tweener>();
  tweener.Cancel(GetObject());
  // The start is the value applied last, captured now: the line runs from there to the target.
  transitionTarget = target;
  tweener.Float(GetObject(), startVal, target, isFirst ? 0.0f : 1.0f,
                [self = platform::Ref<NatureController>(this), isFirst](float v) {
                  if (NatureController* n = self.Get()) n->ChangeColor(v, isFirst);
                });

  platform::SceneObject* cloud = rain.Get();
  if (!cloud) return;
  if (balance <= 0) {
    if (const PlayerMove* p = player.Get()) {
      platform::Node& n = cloud->GetNode();
      n.SetParent(&p->GetNode(), true);
      const float h = n.Position().y;
      n.SetLocalPosition({0, h, 0});
    }
    cloud->SetActive(true);
  } else if (cloud->ActiveSelf()) {
    platform::BeginSequence(*this, RainMove());
  }
}

void NatureController::ChangeColor(float _lerp, bool isFirst) {
  const float t = _lerp;
  for (const auto& r : treeControllers)
    if (TreeController* tree = r.Get()) tree->Check(t, false);
  for (const auto& r : blendTree)
    if (BlendTreeController* tree = r.Get()) tree->Check(t, isFirst, false);
  for (const auto& r : flowers)
    if (FlowerController* f = r.Get()) f->Check(t);
  startVal = t;

  const WorldIds& w = WorldIds::Get();
  if (platform::Material* sky = skyBox) {
    sky->SetColor(w.sky, platform::Lerp(badSkyColor, skyColor, t));
    sky->SetColor(w.equator, platform::Lerp(badEquatorColor, equatorColor, t));
    sky->SetColor(w.ground, platform::Lerp(badGroundColor, groundColor, t));
    sky->SetColor(w.cloudsLight, platform::Lerp(badCloudsLightColor, cloudsLightColor, t));
    sky->SetColor(w.cloudsShadow, platform::Lerp(badCloudsShadowColor, cloudsShadowColor, t));
  }
  if (platform::Renderer* road = pathRenderer.Get())
    if (platform::Material* m = road->OwnMaterial(0)) {
      SetToonColors(*m, t, {badRoadColor, roadColor}, {badRoadHighColor, roadHighColor},
                    {badRoadShadowColor, roadShadowColor});
      m->SetFloat(w.blend, (1 - t) * 0.7f);
    }
  if (platform::Renderer* plane = planeRenderer.Get())
    SetToonColors(*plane, 0, t, {planeBadColor, planeColor}, {planeBadHighColor, planeHighColor},
                  {planeBadShadowColor, planeShadowColor});
  if (auto* settings = GetScene().GetServices().Find<platform::RenderSettings>())
    settings->fogColor = platform::Lerp(fogBadColor, fogColor, t);
  if (platform::Material* m = mountainMat)
    SetToonColors(*m, t, {mountBadColor, mountColor}, {mountBadHighColor, mountHighColor},
                  {mountBadShadowColor, mountShadowColor});
  if (platform::Material* m = waterMat) {
    m->SetColor(w.deep, platform::Lerp(waterBadDeepColor, waterDeepColor, t));
    m->SetColor(w.shallow, platform::Lerp(waterBadShadowColor, waterShadowColor, t));
  }
  for (const auto& r : changeMatColorScripts)
    if (ChangeMatColor* c = r.Get()) c->ChangeMat(t);
  if (platform::Material* m = greenLeafMat)
    SetToonColors(*m, t, {leafBadColor, leafColor}, {leafBadHighColor, leafHighColor},
                  {leafBadShadowColor, leafShadowColor});
}

platform::Sequence NatureController::RainMove() {
  // Left where it is while the character runs on, then gone a second later.
  if (platform::SceneObject* cloud = rain.Get()) cloud->GetNode().SetParent(nullptr, true);
  co_await platform::WaitSeconds{1};
  if (platform::SceneObject* cloud = rain.Get()) cloud->SetActive(false);
}

}  // namespace game
