/*
 * Fills the type registry with the host's behaviours first and then the game's, and registers the
 * lawn's coverage kernel on the way. A behaviour a scene file names has to be registered before
 * that file is read, so this belongs ahead of loading any level. A new behaviour needs its header
 * included above and a Register line here.
 */
#include "game/register.h"

#include "game/editor/camera_controller.h"
#include "game/editor/editor_map.h"
#include "game/editor/editor_overlay.h"
#include "game/editor/editor_view.h"
#include "game/editor/object_list.h"
#include "game/editor/prefab_spawner.h"
#include "game/editor/road_builder.h"
#include "game/effects/clouds_volume.h"
#include "game/effects/contact_shadow.h"
#include "game/effects/environment_manager.h"
#include "game/effects/gate_controller.h"
#include "game/effects/grass_particle.h"
#include "game/effects/lawn/coverage_kernel.h"
#include "game/effects/lawn/grass_field.h"
#include "game/effects/lawn/lawn_mower.h"
#include "game/effects/lawn/percentage_checker.h"
#include "game/effects/lawn/rt_setter.h"
#include "game/effects/rig_waker.h"
#include "game/effects/rot_object.h"
#include "game/effects/sprite_painter.h"
#include "game/effects/tree_hollow_controller.h"
#include "game/flow/game_manager.h"
#include "game/flow/intro.h"
#include "game/hazards/block_obstacle.h"
#include "game/hazards/breakable_obstacle.h"
#include "game/hazards/final_contoller.h"
#include "game/hazards/obstacle.h"
#include "game/pool/object_pool.h"
#include "game/runner/player_move.h"
#include "game/runner/player_transformation.h"
#include "game/runner/slider_switcher.h"
#include "game/ui/background_music.h"
#include "game/ui/balance_bar_feel.h"
#include "game/ui/hint_fade.h"
#include "game/ui/hit_feedback.h"
#include "game/ui/level_progress.h"
#include "game/ui/outcome_report.h"
#include "game/ui/pause_menu.h"
#include "game/ui/score_popups.h"
#include "game/ui/start_screen.h"
#include "game/world/barrel_controller.h"
#include "game/world/blend_tree_controller.h"
#include "game/world/change_mat_color.h"
#include "game/world/flower_controller.h"
#include "game/world/leaf_spawner.h"
#include "game/world/nature_controller.h"
#include "game/world/tree_controller.h"
#include "platform/frame/register.h"
#include "platform/scene/type_registry.h"

namespace game {

void RegisterBehaviours(platform::TypeRegistry& r) {
  platform::RegisterHostBehaviours(r);
  r.Register<Intro>();
  r.Register<GameManager>();
  r.Register<LevelProgress>();
  r.Register<BackgroundMusic>();
  r.Register<BalanceBarFeel>();
  r.Register<HintFade>();
  r.Register<HitFeedback>();
  r.Register<ScorePopups>();
  r.Register<OutcomeReport>();
  r.Register<StartScreen>();
  r.Register<PauseMenu>();
  r.Register<PlayerMove>();
  r.Register<PlayerTransformation>();
  r.Register<SliderSwitcher>();
  // The pool's two leaf templates are typed by LeafSpawner and LeafMove, so a scene that fills
  // them needs those two types registered as well.
  r.Register<ObjectPool>();
  r.Register<LeafSpawner>();
  // LeafMove has no include of its own here; its definition comes in through one of the headers
  // above, so removing an include that seems unused can break this line.
  r.Register<LeafMove>();
  r.Register<NatureController>();
  r.Register<TreeController>();
  r.Register<BlendTreeController>();
  r.Register<FlowerController>();
  r.Register<ChangeMatColor>();
  r.Register<BarrelController>();
  // Obstacle refuses an object that has no reaction beside it, so the reaction types are
  // registered along with it. ObstacleIF is a plain interface and not a behaviour, which is why it
  // has no line; a new kind of obstacle needs one for its own class.
  r.Register<Obstacle>();
  r.Register<BlockObstacle>();
  r.Register<BreakableObstacle>();
  r.Register<FinalContoller>();
  r.Register<ObjectList>();
  r.Register<PrefabSpawner>();
  r.Register<SplineTest>();
  r.Register<CameraController>();
  r.Register<EditorOverlay>();
  r.Register<EditorMap>();
  r.Register<EditorView>();
  // The lawn.
  r.Register<Wexo::Lawn::PercentageChecker>();
  r.Register<Wexo::Lawn::RTSetter>();
  r.Register<Wexo::Lawn::LawnMower>();
  r.Register<Wexo::Lawn::GrassField>();
  // Takes no registry: the kernel is not a behaviour type and is not added to r.
  Wexo::Lawn::RegisterCoverageKernel();
  r.Register<EnvironmentManager>();
  r.Register<CloudsVolume>();
  r.Register<RotObject>();
  r.Register<ContactShadow>();
  r.Register<RigWaker>();
  r.Register<SpritePainter>();
  r.Register<GateController>();
  r.Register<GrassParticle>();
  r.Register<TreeHollowController>();
}

}  // namespace game
