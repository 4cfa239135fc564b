#pragma once
// The host: every service a scene's behaviours reach, the active scene, and the frame.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/analytics/analytics.h"
#include "platform/app/application.h"
#include "platform/app/screen.h"
#include "platform/audio/audio.h"
#include "platform/compute/compute_device.h"
#include "platform/core/scene.h"
#include "platform/frame/pause.h"
#include "platform/input/input.h"
#include "platform/input/timeline.h"
#include "platform/io/json_fwd.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/random/random.h"
#include "platform/render/graphics.h"
#include "platform/render/render_settings.h"
#include "platform/render/shader.h"
#include "platform/render/spare_meshes.h"
#include "platform/render/toon_tints.h"
#include "platform/scene/build_list.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/sequence/sequence.h"
#include "platform/settings/settings_store.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_system.h"

namespace platform {

class TypeRegistry;

struct HostConfig {
  std::filesystem::path contentDir;
  std::string buildList = "build.json";  // relative to contentDir
  std::filesystem::path settingsFile;    // empty: SettingsStore::DefaultPath()
  std::string analyticsFile;             // empty: no analytics log
  uint64_t seed = 1;
  int screenWidth = kGameScreen.width;
  int screenHeight = kGameScreen.height;
  // A scene name of the build list or a scene file; empty: build index 0.
  std::string startScene;
  // Read every scene of the build list once at start-up, so a broken file stops the start
  // instead of a later level switch.
  bool checkAllScenes = true;
  int maxPhysicsStepsPerFrame = 8;
  // The kinds of file besides scenes that the program plays, given to the scene loader.
  std::vector<DocumentKind> documentKinds;
};

class Host {
 public:
  explicit Host(HostConfig config);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Reads the build list and loads the first scene; the app has registered the behaviour types
  // in Types() before.
  bool Start(std::string& error);

  // One frame of `dt` seconds, in this order:
  //   1. input: the events fed since the last frame and the timeline's due ones, then the
  //      first-active moments still owed, then interface clicks, the timeline's calls and the
  //      app's after-input hook;
  //   2. the fixed physics steps due (0.02 s each, from an accumulator, at most
  //      maxPhysicsStepsPerFrame): each step runs the physics-step moments, then the physics
  //      world, then delivers its trigger entries;
  //   3. the first-active moments owed, then every behaviour's frame step;
  //   4. the timed sequences whose waits have ended;
  //   5. the tweens;
  //   6. end-of-frame destruction (and the input's one-frame presses and releases end);
  //   7. a requested scene switch: the new scene is read whole first, so a broken file keeps
  //      the old one.
  // A frame that begins paused runs 1, 6 and 7 only, and its clock does not advance; a pause or
  // resume asked for during a frame's input takes effect from the next frame, so a paused run
  // continues exactly where it stopped.
  void RunFrame(double dt);

  // Accessors are named for what they give, as Scene's and SceneObject's are; one named for its
  // type takes Get (GetLog, like Scene::GetServices), so the name does not hide the type.
  Scene& ActiveScene() { return *scene_; }
  const FrameClock& Clock() const { return clock_; }
  // Seconds of frames run since the start, paused ones included: the timeline's clock.
  double Uptime() const { return uptime_.now; }
  Services& GetServices() { return services_; }
  // The table every scene of this host, and its template store, issues handles from.
  const SharedHandleTable& Handles() const { return handles_; }
  Input& GetInput() { return input_; }
  Log& GetLog() { return log_; }
  Trace& GetTrace() { return trace_; }
  SceneManager& GetSceneManager() { return *sceneManager_; }
  SettingsStore& Settings() { return *settings_; }
  // Replaces the sound output behaviours play through (a mixer in a window); nullptr: back to
  // the recording one. The replacement must outlive the host or be replaced again first.
  void SetAudioOutput(AudioOutput* output);
  // The compute device behaviours dispatch kernels on: the CPU one unless replaced (the window's
  // OpenGL one); nullptr: back to the CPU. The replacement must outlive the host or be replaced
  // again first.
  void SetComputeDevice(ComputeDevice* device);
  CpuComputeDevice& CpuCompute() { return cpuCompute_; }
  Tweener& GetTweener() { return tweener_; }
  Application& GetApplication() { return application_; }
  Random& GetRandom() { return random_; }
  PauseControl& GetPauseControl() { return pause_; }
  SoundSwitch& GetSoundSwitch() { return sound_; }
  RenderSettings& GetRenderSettings() { return renderSettings_; }
  ShaderGlobals& GetShaderGlobals() { return shaderGlobals_; }
  // The meshes the last frame's behaviours drew (cleared as a frame's game time begins).
  Graphics& GetGraphics() { return graphics_; }
  // Meshes the scenes' behaviours handed back, kept across scene switches for reuse.
  SpareMeshes& GetSpareMeshes() { return spareMeshes_; }
  const SceneLoader& Loader() const { return *loader_; }
  // The behaviour types scene files may name: the app registers them before Start.
  TypeRegistry& Types() { return *types_; }

  void SetTimeline(InputTimeline* timeline) { timeline_ = timeline; }
  // Called in every frame once its input is in (the window's and the timeline's), before any
  // behaviour runs: the app's own keys read the same presses the game does.
  void SetAfterInput(std::function<void()> hook) { afterInput_ = std::move(hook); }
  // The physics world stepped in the fixed steps (the host's own unless replaced); none: the
  // steps run the behaviours only. Behaviours reach the host's own as the Physics service.
  void SetPhysics(PhysicsWorld* physics) { physics_ = physics; }
  Physics& GetPhysics() { return *physicsWorld_; }

  // Every object of the active scene with its placement and its behaviours' declared fields.
  Json DumpState() const;
  // FNV-1a over the dump's text.
  uint64_t StateHash() const;

  // A scene switch that failed keeps the old scene; the reason is here (and in the log).
  const std::string& LastError() const { return lastError_; }
  int SceneLoads() const { return sceneLoads_; }

 private:
  bool LoadAndActivate(const std::filesystem::path& file, const std::string& name, int32_t index,
                       std::string& error);
  bool ResolveRequest(const SceneManager::Request& r, std::filesystem::path& file,
                      std::string& name, int32_t& index, std::string& error) const;
  void InvokeCall(const std::string& text);
  // Steps 2 to 5 of a frame: what game time moves.
  void RunTimeSteps(double dt);

  HostConfig config_;
  FrameClock clock_;
  SharedHandleTable handles_ = HandleTable::Make();
  Trace trace_;
  Log log_;
  Services services_;
  Scheduler scheduler_;
  Tweener tweener_;
  Input input_;
  UiSystem ui_;
  RecordingAudioOutput audio_;
  Application application_;
  Random random_;
  Analytics analytics_;
  // The scene's render settings (reset on every switch) and the shader globals (kept).
  RenderSettings renderSettings_;
  ShaderGlobals shaderGlobals_;
  CpuComputeDevice cpuCompute_;
  Graphics graphics_;
  SpareMeshes spareMeshes_;
  ToonTints toonTints_;  // outlives the scenes, whose renderers hold entries
  std::unique_ptr<TypeRegistry> types_;
  // Before the scene, so it is still there while the scene's colliders leave it.
  std::unique_ptr<Physics> physicsWorld_;
  std::unique_ptr<SettingsStore> settings_;
  std::unique_ptr<SceneManager> sceneManager_;
  std::unique_ptr<SceneLoader> loader_;
  // The library outlives its scene: the scene's template fields point into it.
  std::unique_ptr<TemplateLibrary> library_;
  std::unique_ptr<Scene> scene_;
  std::filesystem::path activeFile_;
  InputTimeline* timeline_ = nullptr;
  std::function<void()> afterInput_;
  PhysicsWorld* physics_ = nullptr;
  std::vector<std::string> calls_;
  double accumulator_ = 0;
  // Counting runs of equal frame times keeps a clock exact (60 frames of 1/60 s make 1 s)
  // instead of adding up rounding errors frame after frame.
  struct ExactTime {
    double now = 0, runStart = 0, runDt = -1;
    uint64_t runFrames = 0;
    void Advance(double dt);
  };
  ExactTime gameTime_, uptime_;
  PauseControl pause_{&trace_};
  SoundSwitch sound_{&trace_};
  std::vector<WindowEvent> windowEvents_;
  std::string lastError_;
  int sceneLoads_ = 0;
};

}  // namespace platform
