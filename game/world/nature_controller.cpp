/*
 * Drives the look of the whole world from one mood value, the balance divided by 100. Check lets
 * trees and barrels react to the new score, then starts a tween that calls ChangeColor with the
 * values on the way. ChangeColor's first frame goes through the props' own methods; GatherProps
 * then collects plain pointers and colour spans into props_, and later frames write through those
 * in tight loops while PropsGathered holds. startVal is the mood last applied, read by the next
 * transition and by BarrelController.
 */
#include "game/world/nature_controller.h"

#include <cstring>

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
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/scene/type_builder.h"
#include "platform/tween/tween.h"

namespace game {

// Set in OnCreate, so the NatureController created last is the one others find.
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
  // The first entry spells out std::pair to fix the list's type; the others are converted to it.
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

constexpr size_t kAhead = 8;  // props a loop asks memory for ahead of the one it writes

template <class T>
void FindAll(const platform::Scene& scene, std::vector<platform::Ref<T>>& out) {
  // The search fills plain pointers, which are kept as Refs so that a prop removed later reads as
  // null. Whatever the list held before is replaced.
  std::vector<T*> found;
  scene.FindAll(found);
  out.assign(found.begin(), found.end());
}

struct WorldIds {
  int32_t sky, equator, ground, cloudsLight, cloudsShadow, blend, deep, shallow;
  static const WorldIds& Get() {
    // Looked up by name at the first call and kept, so the frames of a transition do no name
    // lookups.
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
  // Room for the props' loops now, so no transition grows them.
  size_t leaves = 0;
  for (const auto& r : treeControllers)
    if (const TreeController* t = r.Get()) leaves += t->leafs.size();
  props_.leaves.reserve(leaves);
  props_.treeTints.reserve(treeControllers.size());
  props_.blendShapes.reserve(blendTree.size());
  // Two tints for each tree, body and foliage, as GatherProps can add both.
  props_.blendTints.reserve(blendTree.size() * 2);
  props_.flowerShapes.reserve(flowers.size());
  props_.flowerTints.reserve(flowers.size());
  props_.matTints.reserve(changeMatColorScripts.size());
  // Set before the first Check, so the opening transition starts and ends at the same mood: a
  // balance of 50 gives 0.5 for both.
  if (const PlayerMove* p = player.Get()) startVal = static_cast<float>(p->balance) / 100.0f;
}

void NatureController::OnFirstActive() {
  // Applies the opening look with a tween of no length, once OnCreate has collected the props.
  if (const PlayerMove* p = player.Get()) Check(p->balance, true);
}

void NatureController::Check(int32_t balance, bool isFirst) {
  if (auto* trace = GetScene().GetServices().Find<platform::Trace>(); trace && trace->Enabled())
    trace->Emit({{"event", "nature"}, {"balance", balance}, {"isStart", isFirst}});
  // A balance of 35 becomes mood 0.35.
  const float target = static_cast<float>(balance) / 100.0f;
  // The props decide their effects against the look the world shows now, before it moves.
  for (const auto& r : treeControllers)
    if (TreeController* t = r.Get()) t->Check(target, true);
  for (const auto& r : blendTree)
    if (BlendTreeController* t = r.Get()) t->Check(target, isFirst, true);
  for (const auto& r : barrels)
    if (BarrelController* b = r.Get()) b->Check(balance);

  // Each transition takes the props afresh at its first frame.
  props_.gathered = false;
  // Gives a new transition another try at gathering, even if the last one met a prop it had to
  // refuse.
  props_.foreign = false;
  platform::Tweener& tweener = Service<platform::Tweener>();
  // Ends the running transition first; two tweens would otherwise write different moods to the
  // same props. If a move from 0.5 to 0.7 is cut off at 0.62, the next one starts from 0.62.
  tweener.Cancel(GetObject());
  // The start is the value applied last, captured now: the line runs from there to the target.
  transitionTarget = target;
  // The callback holds a Ref instead of the bare pointer, so a tween that outlives this object
  // does nothing.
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
      // As a child of the character with local x and z at 0, the cloud stays centred over it as it
      // runs.
      n.SetLocalPosition({0, h, 0});
    }
    cloud->SetActive(true);
  } else if (cloud->ActiveSelf()) {
    platform::BeginSequence(*this, RainMove());
  }
}

void NatureController::ChangeColor(float _lerp, bool isFirst) {
  const float t = _lerp;
  // Read once, so both halves of this frame's prop work take the same way and no group is missed
  // or done twice.
  const bool gathered = PropsGathered();
  if (gathered) {
    // What TreeController, BlendTreeController and FlowerController::Check do, in a row.
    // Each node and renderer is a block of its own: asked for a few steps ahead, their memory
    // arrives while the ones before are written.
    const std::vector<platform::Node*>& leaves = props_.leaves;
    for (size_t i = 0; i < leaves.size(); ++i) {
      if (i + kAhead < leaves.size()) leaves[i + kAhead]->PrefetchForScale();
      // The mood is the leaf's scale on all three axes: at 0.35 a leaf has 35 percent of its full
      // size, and at 0 it has shrunk to nothing.
      leaves[i]->SetLocalScale({t, t, t});
    }
    BlendTints(props_.treeTints, t);
    // The same sum as in BlendTreeController::Check and FlowerController::Check; a change there
    // has to be made here too, or the shapes would jump after the first frame.
    SetWeights(props_.blendShapes, 100 - t * 100);
    BlendTints(props_.blendTints, t);
    SetWeights(props_.flowerShapes, 100 - t * 100);
    BlendTints(props_.flowerTints, t);
  } else {
    for (const auto& r : treeControllers)
      if (TreeController* tree = r.Get()) tree->Check(t, false);
    // The last argument is false because effects belong to the start of a transition.
    // NatureController::Check has already asked for them, and asking here would repeat them while
    // the mood moves.
    for (const auto& r : blendTree)
      if (BlendTreeController* tree = r.Get()) tree->Check(t, isFirst, false);
    for (const auto& r : flowers)
      if (FlowerController* f = r.Get()) f->Check(t);
  }
  // Kept up to date on each step, so a Check that comes in mid-transition starts from what is on
  // screen and the barrels compare with it.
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
      // Falls as the world heals: 0.7 at mood 0, 0.455 at 0.35 and 0 at 1.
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
  if (gathered) {
    // The tinted props are written last among the gathered ones, in the place where the long way
    // calls ChangeMat.
    BlendTints(props_.matTints, t);
  } else {
    for (const auto& r : changeMatColorScripts)
      if (ChangeMatColor* c = r.Get()) c->ChangeMat(t);
  }
  if (platform::Material* m = greenLeafMat)
    SetToonColors(*m, t, {leafBadColor, leafColor}, {leafBadHighColor, leafHighColor},
                  {leafBadShadowColor, leafShadowColor});
  // Gathered after the long way round, which made the light copies the loops write.
  if (!gathered && !props_.foreign) GatherProps();
}

void NatureController::SetWeights(const std::vector<platform::SkinnedMeshRenderer*>& shapes,
                                  float weight) {
  // Two steps: the renderer's list of weights, then, once that is in, the weights themselves.
  const size_t n = shapes.size();
  for (size_t i = 0; i < n; ++i) {
    // With kAhead at 8, this fetches the list 16 renderers ahead, and the next line follows its
    // data pointer 8 ahead, when the list has had time to arrive. Both are hints: without them the
    // weights come out the same, and the bounds keep the index inside the vector near its end.
    if (i + 2 * kAhead < n) __builtin_prefetch(&shapes[i + 2 * kAhead]->BlendShapeWeights());
    if (i + kAhead < n) __builtin_prefetch(shapes[i + kAhead]->BlendShapeWeights().data(), 1);
    shapes[i]->SetBlendShapeWeight(0, weight);
  }
}

bool NatureController::PropsGathered() const {
  const PropBlends& p = props_;
  // The plain pointers are trusted only while no handle of this scene has been released since
  // GatherProps, as a release may mean one of their objects is gone. Likewise a removal from the
  // tints could change what a stored index refers to. Either change sends the next frame the long
  // way, after which the props are gathered again.
  return p.gathered && GetScene().Handles()->Releases() == p.releases &&
         (!p.tints || p.tints->Removals() == p.removals);
}

void NatureController::BlendTints(const std::vector<PropTint>& tints, float t) {
  // platform::Lerp's arithmetic, its clamp taken once and each span (healthy minus polluted,
  // the same float whenever it is worked out) kept: the same colours to the last bit, the four
  // channels of a colour at once.
  typedef float Channels __attribute__((vector_size(16)));
  // The copies below move a whole colour as four floats; a colour of another size would be cut
  // short or read past its end.
  static_assert(sizeof(platform::ColorRGBA) == sizeof(Channels));
  // Clamped once for the whole batch, so a mood above 1 or below 0 stops at the healthy or
  // polluted colour.
  const float f = platform::Clamp01(t);
  const Channels ff = {f, f, f, f};
  auto lerp = [&ff](const platform::ColorRGBA& a, const platform::ColorRGBA& span,
                    platform::ColorRGBA& out) {
    Channels va, vs;
    std::memcpy(&va, &a, sizeof va);
    std::memcpy(&vs, &span, sizeof vs);
    // For one channel, polluted 0.2 with span 0.6 at mood 0.5 gives 0.5.
    const Channels r = va + vs * ff;
    std::memcpy(static_cast<void*>(&out), &r, sizeof r);
  };
  // The array's start is fetched on each call and the props keep indices, so they do not depend on
  // where the array lies.
  platform::ToonTint* out = props_.tints ? props_.tints->Data() : nullptr;
  for (const PropTint& p : tints) {
    // An index is stored only when GatherProps found the tints, so out is not null in this branch.
    // Props without an index go through their renderer below.
    if (p.tint != platform::ToonTints::kNone) {
      platform::ToonTint& d = out[p.tint];
      lerp(p.bad[0], p.span[0], d.color);
      lerp(p.bad[1], p.span[1], d.high);
      lerp(p.bad[2], p.span[2], d.shadow);
    } else {
      platform::ToonTint c;
      lerp(p.bad[0], p.span[0], c.color);
      lerp(p.bad[1], p.span[1], c.high);
      lerp(p.bad[2], p.span[2], c.shadow);
      p.renderer->SetOwnToonColors(p.slot, c);
    }
  }
}

void NatureController::AddTint(std::vector<PropTint>& out, platform::Renderer& r, size_t slot,
                               ColorPair main, ColorPair high, ColorPair shadow) {
  auto span = [](const platform::ColorRGBA& from, const platform::ColorRGBA& to) {
    // Healthy minus polluted, for each channel: 0.2 to 0.8 gives 0.6. Colours are copied here, so
    // an edit to a prop's colours during a transition shows at the next gathering.
    return platform::ColorRGBA{to.r - from.r, to.g - from.g, to.b - from.b, to.a - from.a};
  };
  PropTint p{{main.polluted, high.polluted, shadow.polluted},
             {span(main.polluted, main.healthy), span(high.polluted, high.healthy),
              span(shadow.polluted, shadow.healthy)},
             platform::ToonTints::kNone,
             static_cast<uint32_t>(slot),
             &r};
  // The slot is checked against the material count before the renderer is asked for its tint.
  const platform::ToonTint* light = slot < r.MaterialCount() ? r.OwnTint(slot) : nullptr;
  if (light && props_.tints) {
    // A tint inside the shared array can be named by its distance from the start: the sixth entry
    // gets index 5. One that lies elsewhere keeps kNone, and BlendTints then writes it through the
    // renderer.
    const platform::ToonTint* first = props_.tints->Data();
    if (light >= first && light < first + props_.tints->Size())
      p.tint = static_cast<uint32_t>(light - first);
  }
  out.push_back(p);
}

void NatureController::GatherProps() {
  PropBlends& p = props_;
  p.gathered = false;
  // Each early return below leaves this set and gathered false. ChangeColor then takes the long
  // way for the rest of the transition and does not try to gather again until the next Check
  // resets it.
  p.foreign = true;  // until the end
  p.tints = GetScene().GetServices().Find<platform::ToonTints>();
  for (auto* v : {&p.treeTints, &p.blendTints, &p.flowerTints, &p.matTints})
    v->clear();
  // Clearing a vector keeps its memory, so the room reserved in OnCreate serves again.
  p.leaves.clear();
  p.blendShapes.clear();
  p.flowerShapes.clear();
  // The loops hold plain pointers, kept only while no handle of this scene is released: a
  // target in another scene's table could go unseen, so such a prop keeps the long way.
  const platform::HandleTable& table = *GetScene().Handles();
  // Compares the number of the table a reference's handle belongs to with this scene's;
  // PropsGathered watches the releases of this table alone.
  auto here = [&](const auto& ref) { return ref.GetHandle().table == table.Number(); };
  for (const auto& r : treeControllers) {
    TreeController* tree = r.Get();
    if (!tree) continue;
    for (const platform::ObjectRef& leaf : tree->leafs) {
      platform::SceneObject* o = leaf.Get();
      // A leaf that is gone is skipped, while one from another scene gives up the gathering as a
      // whole.
      if (!o) continue;
      if (!here(leaf)) return;
      p.leaves.push_back(&o->GetNode());
    }
    if (platform::Renderer* rr = tree->myRenderer.Get()) {
      if (!here(tree->myRenderer)) return;
      AddTint(p.treeTints, *rr, 0, {tree->bColor, tree->gColor},
              {tree->bHighlightColor, tree->gHighlightColor},
              {tree->bShadowColor, tree->gShadowColor});
    }
  }
  for (const auto& r : blendTree) {
    BlendTreeController* tree = r.Get();
    platform::SkinnedMeshRenderer* rr = tree ? tree->myRenderer.Get() : nullptr;
    if (!rr) continue;
    if (!here(tree->myRenderer)) return;
    p.blendShapes.push_back(rr);
    AddTint(p.blendTints, *rr, 0, {tree->bColor, tree->gColor},
            {tree->bHighlightColor, tree->gHighlightColor},
            {tree->bShadowColor, tree->gShadowColor});
    // Matches BlendTreeController::SetColors, which leaves a tree with one material at its body
    // colours.
    if (rr->MaterialCount() >= 2)
      AddTint(p.blendTints, *rr, 1, {tree->leafBadColor, tree->leafColor},
              {tree->leafBadHighColor, tree->leafHighColor},
              {tree->leafBadShadowColor, tree->leafShadowColor});
  }
  for (const auto& r : flowers) {
    FlowerController* f = r.Get();
    platform::SkinnedMeshRenderer* rr = f ? f->myRenderer.Get() : nullptr;
    if (!rr) continue;
    if (!here(f->myRenderer)) return;
    p.flowerShapes.push_back(rr);
    // Slot 2 holds the petals, as in FlowerController::SetColors.
    AddTint(p.flowerTints, *rr, 2, {f->bColor, f->gColor}, {f->bHighlightColor, f->gHighlightColor},
            {f->bShadowColor, f->gShadowColor});
  }
  for (const auto& r : changeMatColorScripts) {
    ChangeMatColor* c = r.Get();
    platform::Renderer* rr = c ? c->myRenderer.Get() : nullptr;
    if (!rr) continue;
    if (!here(c->myRenderer)) return;
    AddTint(p.matTints, *rr, 0, {c->bColor, c->gColor}, {c->bHighlightColor, c->gHighlightColor},
            {c->bShadowColor, c->gShadowColor});
  }
  // The counts are stored with the finished lists, and PropsGathered compares against them from
  // the next frame on. Without tints there is nothing to count, and the 0 is not looked at.
  p.releases = table.Releases();
  p.removals = p.tints ? p.tints->Removals() : 0;
  p.gathered = true;
  p.foreign = false;
}

platform::Sequence NatureController::RainMove() {
  // Left where it is while the character runs on, then gone a second later.
  if (platform::SceneObject* cloud = rain.Get()) cloud->GetNode().SetParent(nullptr, true);
  // The cloud is looked up again after the wait, because it may have been removed in the meantime.
  co_await platform::WaitSeconds{1};
  if (platform::SceneObject* cloud = rain.Get()) cloud->SetActive(false);
}

}  // namespace game
