/*
 * Wires the services together, loads scenes and drives each frame. The constructor registers what
 * exists from the beginning; Start adds the settings and the scene manager, then loads the first
 * scene. Later switches take the same path, ResolveRequest to find the file and LoadAndActivate to
 * swap the scene. RunFrame keeps two clocks, uptime for the input timeline and game time for what
 * a pause stops, and leaves the time-dependent steps to RunTimeSteps. Start must have succeeded
 * before a frame is run or the state is dumped, since both use the active scene without a check.
 */
#include "platform/frame/host.h"

#include <cstdio>
#include <system_error>

#include "platform/core/fnv1a.h"
#include "platform/io/atomic_file.h"
#include "platform/io/json_util.h"
#include "platform/scene/call_binding.h"
#include "platform/scene/type_registry.h"

namespace platform {

Host::Host(HostConfig config)
    : config_(std::move(config)),
      log_(trace_),
      audio_(&trace_),
      random_(config_.seed),
      analytics_(&trace_, [this](const std::string& w) { log_.Warning(w); }),
      types_(std::make_unique<TypeRegistry>()),
      physicsWorld_(std::make_unique<Physics>()) {
  trace_.SetClock(&clock_);
  input_.SetScreenSize(config_.screenWidth, config_.screenHeight);
  ui_.SetScreenSize(static_cast<float>(config_.screenWidth),
                    static_cast<float>(config_.screenHeight));
  services_.Provide<FrameClock>(&clock_);
  services_.Provide<Log>(&log_);
  services_.Provide<Trace>(&trace_);
  services_.Provide<Scheduler>(&scheduler_);
  services_.Provide<Tweener>(&tweener_);
  services_.Provide<Input>(&input_);
  services_.Provide<UiSystem>(&ui_);
  services_.Provide<AudioOutput>(&audio_);
  services_.Provide<Application>(&application_);
  services_.Provide<Random>(&random_);
  services_.Provide<Analytics>(&analytics_);
  services_.Provide<Physics>(physicsWorld_.get());
  services_.Provide<RenderSettings>(&renderSettings_);
  services_.Provide<ShaderGlobals>(&shaderGlobals_);
  services_.Provide<ComputeDevice>(&cpuCompute_);
  services_.Provide<Graphics>(&graphics_);
  services_.Provide<SpareMeshes>(&spareMeshes_);
  services_.Provide<ToonTints>(&toonTints_);
  services_.Provide<PauseControl>(&pause_);
  services_.Provide<SoundSwitch>(&sound_);
  windowEvents_.reserve(8);
  // The same world is both the Physics service and the one stepped; a later SetPhysics changes
  // only the one stepped.
  SetPhysics(physicsWorld_.get());
}

Host::~Host() {
  // The program's end is no resume: the pause menu leaving now is not traced.
  pause_ = PauseControl();
  // Behaviours' destroy moments may still reach the services: scene first.
  if (scene_) scene_->Unload();
  // Sequences and tweens are dropped while the scene's memory still exists, so none is left
  // referring to freed objects.
  scheduler_.Clear();
  tweener_.Clear();
  scene_.reset();
  library_.reset();
}

void Host::SetAudioOutput(AudioOutput* output) {
  services_.Provide<AudioOutput>(output ? output : &audio_);
}

void Host::SetComputeDevice(ComputeDevice* device) {
  services_.Provide<ComputeDevice>(device ? device : &cpuCompute_);
}

// On false, `error` holds the reason and no first scene has been activated. The settings and scene
// manager are registered before any scene is read, so behaviours can already find them during
// loading.
bool Host::Start(std::string& error) {
  settings_ = std::make_unique<SettingsStore>(
      config_.settingsFile.empty() ? SettingsStore::DefaultPath() : config_.settingsFile,
      [this](const std::string& w) { log_.Warning(w); });
  services_.Provide<SettingsStore>(settings_.get());
  if (!config_.analyticsFile.empty()) analytics_.Open(config_.analyticsFile);

  ContentRoot content(config_.contentDir);
  std::error_code ec;
  // The error_code overload reports failure instead of throwing. A plain missing folder gets the
  // fixed wording; other errors, such as denied access, add the system's own message.
  if (!std::filesystem::is_directory(content.Root(), ec)) {
    error = "content folder " + config_.contentDir.string() +
            (ec && ec != std::errc::no_such_file_or_directory ? ": " + ec.message()
                                                              : " does not exist");
    return false;
  }
  BuildList list;
  if (!BuildList::Load(content, config_.buildList, list, error)) return false;
  sceneManager_ = std::make_unique<SceneManager>(std::move(list));
  services_.Provide<SceneManager>(sceneManager_.get());
  loader_ = std::make_unique<SceneLoader>(content, *types_);
  for (const DocumentKind& kind : config_.documentKinds)
    loader_->AddDocumentKind(kind);

  if (config_.checkAllScenes) {
    // Each scene is read into a scratch scene that is never made active and is dropped at the end
    // of the pass. The library is declared first, so it is destroyed after the scene that may
    // point into it.
    for (int32_t i = 0; i < sceneManager_->SceneCount(); ++i) {
      std::filesystem::path file;
      if (!content.Resolve(sceneManager_->ScenePath(i), file, error)) return false;
      TemplateLibrary library(handles_);
      Scene scratch(sceneManager_->SceneName(i), &services_, handles_);
      if (!loader_->LoadScene(file, scratch, library, error)) return false;
    }
  }

  std::filesystem::path file;
  std::string name;
  int32_t index = 0;
  SceneManager::Request first{true, 0, "", ""};
  if (!config_.startScene.empty()) {
    // A name in the build list wins over a file of the same name; only an unlisted one is tried as
    // a path.
    int32_t listed = sceneManager_->List().IndexOf(config_.startScene);
    if (listed >= 0) {
      first = {true, listed, "", ""};
    } else {
      std::filesystem::path f(config_.startScene);
      const std::string problem = RegularFileProblem(f);
      // This compares the message text itself, so a change of wording in RegularFileProblem must
      // be made here too.
      if (problem == "no such file") {
        error = "--scene " + config_.startScene +
                ": neither a scene of the build list nor a scene file";
        return false;
      }
      if (!problem.empty()) {
        error = "--scene " + config_.startScene + ": not a scene of the build list, and " + problem;
        return false;
      }
      file = f;
      name = SceneNameOfPath(config_.startScene);
      index = -1;  // a file, even one named like a listed scene, is not in the build list
      return LoadAndActivate(file, name, index, error);
    }
  }
  if (!ResolveRequest(first, file, name, index, error)) return false;
  return LoadAndActivate(file, name, index, error);
}

// Tries the request's file first, then its index, then its name. The outputs count only when the
// result is true: a failed look-up may already have overwritten some of them.
bool Host::ResolveRequest(const SceneManager::Request& r, std::filesystem::path& file,
                          std::string& name, int32_t& index, std::string& error) const {
  const SceneManager& sm = *sceneManager_;
  if (!r.file.empty()) {
    file = r.file;
    if (const std::string problem = RegularFileProblem(file); !problem.empty()) {
      error = r.file + ": " + problem;
      return false;
    }
    name = SceneNameOfPath(r.file);
    index = -1;
    return true;
  }
  if (r.byIndex) {
    index = r.index;
    // With three listed scenes, 0 to 2 are found here; 3 and -1 go on to the check below, where -1
    // can still match an active scene that came from a file.
    if (index >= 0 && index < sm.SceneCount()) {
      name = sm.SceneName(index);
      return loader_->Content().Resolve(sm.ScenePath(index), file, error);
    }
    // A scene started from a file outside the build list reloads itself by its index.
    if (index == sm.ActiveSceneIndex() && !activeFile_.empty()) {
      file = activeFile_;
      name = sm.ActiveSceneName();
      return true;
    }
    error = "no scene at build index " + std::to_string(index) + " (the build list holds " +
            std::to_string(sm.SceneCount()) + ")";
    return false;
  }
  // The build list is asked first, so a listed name leads to the listed file even when the active
  // scene came from another file with that name.
  index = sm.List().IndexOf(r.name);
  if (index >= 0) {
    name = r.name;
    return loader_->Content().Resolve(sm.ScenePath(index), file, error);
  }
  if (r.name == sm.ActiveSceneName() && !activeFile_.empty()) {
    file = activeFile_;
    name = r.name;
    index = sm.ActiveSceneIndex();
    return true;
  }
  error = "no scene named '" + r.name + "' in the build list";
  return false;
}

bool Host::LoadAndActivate(const std::filesystem::path& file, const std::string& name,
                           int32_t index, std::string& error) {
  // The new scene is read completely before the old one goes, so a broken file keeps the game
  // where it was.
  auto library = std::make_unique<TemplateLibrary>(handles_);
  // Old and new scene exist side by side during loading, so both draw handles from the one shared
  // table.
  auto scene = std::make_unique<Scene>(name, &services_, handles_);
  scene->SetClock(&clock_);
  scene->SetBuildIndex(index);
  library->Store().SetClock(&clock_);
  // Until here only the new pair has been touched. Returning drops it and leaves the running
  // scene, its sequences and its interface as they were.
  if (!loader_->LoadScene(file, *scene, *library, error)) return false;

  // Unloading comes first, while the services and the old library are still there for the
  // behaviours' last moments.
  if (scene_) scene_->Unload();
  // A new scene runs, whatever the old one's pause menu left.
  pause_.Withdraw();
  scheduler_.Clear();
  tweener_.Clear();
  ui_.Reset();
  renderSettings_.Reset();
  graphics_.Clear();
  // The old scene must be freed before library_ is replaced, because its template fields point
  // into the old library.
  scene_.reset();
  library_ = std::move(library);
  scene_ = std::move(scene);
  // Kept for listed scenes too; ResolveRequest falls back on it when the active scene has no entry
  // in the build list.
  activeFile_ = file;
  // Set before ReleaseMoments, so code run from there already finds the new scene named as the
  // active one.
  sceneManager_->SetActive(name, index);
  ++sceneLoads_;
  // Installed after loading, so activity set while the file is read is not traced, but changes
  // made during ReleaseMoments are.
  scene_->onActiveChanged = [this](SceneObject& o, bool active) {
    if (trace_.Enabled())
      trace_.Emit({{"event", "active"}, {"object", o.Path()}, {"active", active}});
  };
  if (trace_.Enabled()) trace_.Emit({{"event", "scene"}, {"name", name}, {"index", index}});
  scene_->ReleaseMoments();
  return true;
}

// Parsing and invoking both report through `error`. A call that fails costs a warning and the
// frame goes on.
void Host::InvokeCall(const std::string& text) {
  CallBinding binding;
  std::string error;
  if (!CallBinding::Parse(text, binding, error, *types_) || !binding.Invoke(*scene_, error))
    log_.Warning(error);
}

// Time is the start of the run plus count times dt. Two frames of 0.5 s give 0.5 and 1.0; a
// following 0.25 s frame starts a new run at 1.0 and gives 1.25. The initial runDt of -1 makes the
// first ordinary frame open a run.
void Host::ExactTime::Advance(double dt) {
  if (dt != runDt) {
    runStart = now;
    runDt = dt;
    runFrames = 0;
  }
  ++runFrames;
  now = runStart + static_cast<double>(runFrames) * dt;
}

void Host::RunFrame(double dt) {
  ++clock_.frame;
  uptime_.Advance(dt);
  // Read once and used for the whole frame, so the clock and the time steps agree even if input
  // changes the pause state in between.
  const bool paused = pause_.Paused();
  if (!paused) {
    gameTime_.Advance(dt);
    clock_.now = gameTime_.now;
    clock_.frameTime = static_cast<float>(dt);
  } else {
    // The time stays where it was, and code run by a click or call in a paused frame sees a step
    // of zero.
    clock_.frameTime = 0;
  }
  scheduler_.SetNow(clock_.now);
  // The interface lays out on the input's screen, which a window resize changes.
  ui_.SetScreenSize(static_cast<float>(input_.ScreenWidth()),
                    static_cast<float>(input_.ScreenHeight()));

  // 1. Input.
  calls_.clear();
  // Both lists are members reused from frame to frame; without clearing, the last frame's calls
  // and window events would be carried out again.
  windowEvents_.clear();
  // Runs on uptime, so a timeline can still send the input that ends a pause.
  if (timeline_) timeline_->Apply(uptime_.now, input_, calls_, &windowEvents_);
  scene_->RunFirstActives();
  ui_.ProcessPointer(*scene_, input_, [this](const std::string& w) { log_.Warning(w); });
  for (const std::string& c : calls_)
    InvokeCall(c);
  for (WindowEvent e : windowEvents_)
    pause_.OnWindowEvent(e);
  // Comes after the window events: if focus is lost and the toggle key pressed in the same frame,
  // the first pauses and the second resumes.
  pause_.ReadInput(input_);
  if (afterInput_) afterInput_();

  // 2. to 5.: the steps of game time, which a paused frame skips.
  if (!paused) RunTimeSteps(dt);
  // Gets dt itself, not the clock's frame time, so the interface keeps moving while the game is
  // paused.
  ui_.Animate(*scene_, static_cast<float>(dt));

  // 6. End-of-frame destruction.
  scene_->EndOfFrame();

  // Must follow every step that reads input, as it ends the presses and releases of this frame.
  input_.EndFrame();

  // 7. Scene switch.
  if (auto request = sceneManager_->TakeRequest()) {
    std::filesystem::path file;
    std::string name, error;
    int32_t index = -1;
    if (!ResolveRequest(*request, file, name, index, error) ||
        !LoadAndActivate(file, name, index, error)) {
      lastError_ = error;
      log_.Warning("scene switch refused: " + error);
    }
  }
}

void Host::RunTimeSteps(double dt) {
  // The meshes drawn are this frame's; a paused frame keeps the last ones on screen.
  graphics_.Clear();
  // 2. Fixed physics steps.
  const double step = clock_.fixedStep;
  // Time left over carries to the next frame. With 0.02 s steps, a 0.05 s frame runs two and keeps
  // 0.01; another 0.05 s makes 0.06 and runs three.
  accumulator_ += dt;
  int steps = 0;
  // Behaviours read their time step from the clock, so it shows the fixed step during the loop and
  // is set back to dt afterwards.
  clock_.frameTime = clock_.fixedStep;
  // The 1e-9 keeps rounding from putting off a step that is due, so the remainder can end slightly
  // below zero. With the default limit of 8, a stall of 1 s runs 0.16 s of physics and the other
  // 0.84 s is dropped.
  while (accumulator_ + 1e-9 >= step && steps < config_.maxPhysicsStepsPerFrame) {
    accumulator_ -= step;
    ++steps;
    // Repeated before each step, because the previous one may have created or activated objects.
    scene_->RunFirstActives();
    scene_->RunPhysicsStep();
    if (physics_) {
      physics_->Step(clock_.fixedStep);
      physics_->DeliverTriggerEntries();
    }
  }
  // A long stall is not caught up step by step.
  if (steps == config_.maxPhysicsStepsPerFrame && accumulator_ >= step) accumulator_ = 0;
  clock_.frameTime = static_cast<float>(dt);

  // 3. Frame steps.
  scene_->RunFirstActives();
  scene_->RunFrameStep();

  // 4. Timed sequences.
  scheduler_.RunDue(clock_.now);

  // 5. Tweens.
  tweener_.Update(dt);
}

Json Host::DumpState() const {
  Json objects = Json::array();
  scene_->ForEachObject([&](SceneObject& o) {
    const Node& n = o.GetNode();
    Json j;
    j["path"] = o.Path();
    j["tag"] = o.Tag();
    j["active"] = o.ActiveSelf();
    j["activeInScene"] = o.ActiveInScene();
    j["position"] = JsonVec3(n.Position());
    j["rotation"] = JsonQuat(n.Rotation());
    j["euler"] = JsonVec3(n.Euler());
    j["localPosition"] = JsonVec3(n.LocalPosition());
    j["localScale"] = JsonVec3(n.LocalScale());
    Json behaviours = Json::array();
    for (const auto& b : o.Behaviours()) {
      Json bj;
      bj["type"] = std::string(b->TypeName());
      bj["enabled"] = b->Enabled();
      Json fields = Json::object();
      // A behaviour without a registered type keeps an empty object here, so every entry has the
      // same three keys.
      if (const BehaviourType* type = TypeOf(*b))
        for (const FieldInfo& f : type->fields)
          fields[f.name] = f.write(*b);
      bj["fields"] = fields;
      behaviours.push_back(bj);
    }
    j["behaviours"] = behaviours;
    objects.push_back(j);
    return true;
  });
  Json dump;
  dump["scene"] = scene_->Name();
  dump["index"] = scene_->BuildIndex();
  dump["time"] = clock_.now;
  dump["objects"] = objects;
  dump["render"] = renderSettings_.Dump();
  return dump;
}

// Covers all of the dump, the clock included: an unchanged scene hashes differently at another
// time, and adding a key to the dump changes the hashes.
uint64_t Host::StateHash() const {
  return Fnv1a64(DumpState().dump());
}

}  // namespace platform
