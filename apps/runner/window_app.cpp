#include "apps/runner/window_app.h"

#include <algorithm>
#include <chrono>
#include <ostream>
#include <thread>

#include "platform/frame/host.h"
#include "platform/particles/particle_emitter.h"
#include "platform/render/png_file.h"

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;

// The game's time between frames, and the frame rate held where swaps do not hold it: with no
// vsync (or a driver that ignores it) the loop sleeps to the game's target; the first 30 frames
// tell which it is.
class FramePacer {
 public:
  explicit FramePacer(bool vsync) : limit_(!vsync) {}

  // The time since the last frame began, held between 0.1 ms and 0.1 s: a stall (a dragged
  // window, a debugger) must not fire seconds of game time at once.
  double BeginFrame() {
    start_ = Clock::now();
    const double dt = std::clamp(std::chrono::duration<double>(start_ - last_).count(), 1e-4, 0.1);
    last_ = start_;
    return dt;
  }
  // Once the frame is shown: sleeps what is left of it at `fps` frames a second (60 without).
  void EndFrame(int fps) {
    const double frame = 1.0 / (fps > 0 ? fps : 60);
    if (!limit_ && measured_ < 30) {
      measuredTime_ += std::chrono::duration<double>(Clock::now() - start_).count();
      if (++measured_ == 30 && measuredTime_ / 30 < frame * 0.5) limit_ = true;
    }
    if (limit_) {
      next_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frame));
      const auto t = Clock::now();
      if (next_ < t - std::chrono::milliseconds(100)) next_ = t;  // fell behind: do not race
      std::this_thread::sleep_until(next_);
    } else {
      next_ = Clock::now();
    }
  }

 private:
  bool limit_;
  int measured_ = 0;
  double measuredTime_ = 0;
  Clock::time_point last_ = Clock::now(), next_ = last_, start_;
};

// What opens once the window has: the kernels' device on its context and the sound, handed to
// the host; what does not open is said, and the host keeps its own.
struct Devices {
  std::unique_ptr<platform::ComputeDevice> compute;
  std::unique_ptr<platform::AudioOutput> audio;
};

Devices OpenDevices(platform::Host& h, WindowBackends& b, std::ostream& err) {
  Devices d;
  std::string error;
  if (b.openCompute) {
    d.compute = b.openCompute(error);
    if (d.compute)
      h.SetComputeDevice(d.compute.get());
    else
      err << "runner: " << error << "; compute kernels run on the CPU\n";
  }
  if (b.openAudio) {
    std::string note;
    d.audio = b.openAudio(error, note);
    if (!d.audio) {
      err << "runner: sound: " << error << "; running silently\n";
    } else {
      if (!note.empty()) err << "runner: " << note << "\n";
      h.SetAudioOutput(d.audio.get());
    }
  }
  return d;
}

}  // namespace

FramePainter::FramePainter(platform::SceneRenderer& scene, platform::UiRenderer& ui)
    : scene_(&scene), ui_(&ui) {
  emitters_.reserve(256);
  particles_.reserve(256);
}

int FramePainter::Init(const std::filesystem::path& contentDir, std::string& error) {
  if (!scene_->Init(contentDir, error)) return scene_->FailedOnContent() ? 2 : 1;
  if (!ui_->Init(contentDir, error)) return ui_->FailedOnContent() ? 2 : 1;
  return 0;
}

const std::string& FramePainter::Warning() const {
  return ui_->InitWarning();
}

void FramePainter::Paint(platform::Host& h, platform::Window& window, int width, int height) {
  window.BeginFrame(width, height);
  const platform::Input& in = h.GetInput();
  ui_->SetPointer(in.PointerPosition().x, in.PointerPosition().y, in.PointerHeld(), true);
  platform::Scene& scene = h.ActiveScene();
  platform::CollectParticleSources(scene, emitters_, particles_);
  // Things smaller than a pixel or two on this screen are left out (DrawList::kMinPixels).
  list_.SetScreenHeight(height);
  // And things wholly past the fog's end, which the fog paints as the ground behind them.
  list_.SetFog(&h.GetRenderSettings());
  list_.Build(scene, height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 0,
              &particles_);
  scene_->Render(list_, h.GetRenderSettings(), h.GetShaderGlobals(), width, height, h.Clock().now);
  ui_->Render(scene, width, height);
}

int FramePainter::LastDrawCalls() const {
  return scene_->LastStats().drawCalls + ui_->LastDrawCalls();
}

WindowPlay::WindowPlay(platform::Host& h, WindowBackends& b, const WindowPlayOptions& o,
                       std::ostream& err)
    : h_(&h), b_(&b), o_(&o), err_(&err) {}

WindowPlay::~WindowPlay() {
  Close();
}

int WindowPlay::Open() {
  platform::Host& h = *h_;
  platform::Window& window = *b_->window;
  std::string error;
  platform::WindowOptions wo;
  wo.title = o_->title;
  wo.width = o_->width;
  wo.height = o_->height;
  wo.fullscreen = o_->fullscreen;
  if (!window.Open(wo, error)) {
    *err_ << "runner: " << error << " (" << o_->noWindowHint << ")\n";
    return 1;
  }
  window.DrawableSize(width_, height_);
  if (const std::string problem =
          platform::FrameSizeProblem(width_, height_, window.Limits(), false);
      !problem.empty()) {
    *err_ << "runner: " << o_->sizeName << ": " << problem << "\n";
    return 2;
  }
  painter_ = std::make_unique<FramePainter>(*b_->scene, *b_->ui);
  if (const int code = painter_->Init(o_->contentDir, error); code != 0) {
    *err_ << "runner: " << error << "\n";
    return code;
  }
  if (!painter_->Warning().empty()) *err_ << "runner: warning: " << painter_->Warning() << "\n";
  Devices devices = OpenDevices(h, *b_, *err_);
  compute_ = std::move(devices.compute);
  audio_ = std::move(devices.audio);
  // --mute keeps it silent whatever the player's sound switch says.
  if (platform::AudioOutput* audio = audio_.get())
    h.GetSoundSwitch().SetListener([audio, this](bool on) { audio->SetMuted(o_->mute || !on); });
  sceneLoads_ = h.SceneLoads();
  h.GetInput().SetScreenSize(width_, height_);
  open_ = true;
  return 0;
}

bool WindowPlay::Frame(double dt) {
  platform::Host& h = *h_;
  platform::Window& window = *b_->window;
  const WindowPlayOptions& o = *o_;
  if (o.stopRequested && o.stopRequested()) return false;
  b_->input->Pump();
  const platform::WindowEvents events = window.PollEvents();
  if (events.quit && (!o.allowClose || o.allowClose())) return false;
  if (events.toggleFullscreen) window.SetFullscreen(!window.IsFullscreen());
  // The game pauses itself (where it can) and stays paused until the player resumes it.
  if (events.focusLost) h.GetPauseControl().OnWindowEvent(platform::WindowEvent::kFocusLost);
  if (events.minimised) h.GetPauseControl().OnWindowEvent(platform::WindowEvent::kMinimised);
  // A resize or a fullscreen switch read in this frame's events lays this frame out already.
  window.DrawableSize(width_, height_);
  if (width_ > 0 && height_ > 0 &&
      (width_ != h.GetInput().ScreenWidth() || height_ != h.GetInput().ScreenHeight()))
    h.GetInput().SetScreenSize(width_, height_);
  if (o.beforeFrame) o.beforeFrame();

  h.RunFrame(dt);
  if (h.SceneLoads() != sceneLoads_) {
    // The old scene's meshes and clips went with it.
    sceneLoads_ = h.SceneLoads();
    b_->scene->ForgetMeshes();
    if (audio_) audio_->ForgetClips();
  }
  painter_->Paint(h, window, width_, height_);
  window.Swap();
  // The last frame is drawn too, so even the shortest run shows one.
  // Counted in frames run, paused ones too, so a paused game still stops on time.
  return !(o.seconds > 0 && h.Uptime() >= o.seconds);
}

void WindowPlay::Close() {
  if (!open_) return;
  open_ = false;
  h_->GetSoundSwitch().SetListener(nullptr);
  h_->SetComputeDevice(nullptr);
  h_->SetAudioOutput(nullptr);
}

int PlayInWindow(platform::Host& h, WindowBackends& b, const WindowPlayOptions& o,
                 std::ostream& /*out*/, std::ostream& err) {
  WindowPlay play(h, b, o, err);
  if (const int code = play.Open(); code != 0) return code;
  FramePacer pacer(b.window->HasVsync());
  while (play.Frame(pacer.BeginFrame()))
    pacer.EndFrame(h.GetApplication().TargetFrameRate());
  play.Close();
  return 0;
}

int RenderScreenshot(platform::Host& h, WindowBackends& b, const ScreenshotOptions& o,
                     std::ostream& out, std::ostream& err) {
  platform::Window& window = *b.window;
  std::string error;
  platform::WindowOptions wo;
  wo.title = "Runner screenshot";
  // The hidden window itself stays small: the picture is drawn into a frame of its own.
  wo.width = 64;
  wo.height = 64;
  wo.offscreen = true;
  if (!window.Open(wo, error)) {
    err << "runner: " << error << "\n";
    return 1;
  }
  // Asked of the driver before it is asked for the memory: past its limits it may not say no,
  // but crash.
  if (const std::string problem =
          platform::FrameSizeProblem(o.width, o.height, window.Limits(), true);
      !problem.empty()) {
    err << "runner: " << o.sizeName << ": " << problem << "\n";
    return 2;
  }
  FramePainter painter(*b.scene, *b.ui);
  if (const int code = painter.Init(o.contentDir, error); code != 0) {
    err << "runner: " << error << "\n";
    return code;
  }
  if (!painter.Warning().empty()) err << "runner: warning: " << painter.Warning() << "\n";
  if (!window.BeginPicture(o.width, o.height, error)) {
    err << "runner: " << error << "\n";
    return 1;
  }
  if (o.runUntilShot) o.runUntilShot();
  painter.Paint(h, window, o.width, o.height);
  std::vector<uint8_t> rgba;
  // Without a picture read back the writer finds nothing to write, and says so.
  window.ReadPicture(rgba);
  if (!platform::WritePngFile(o.out, o.width, o.height, rgba, error)) {
    err << "runner: " << error << "\n";
    return 1;
  }
  out << "screenshot " << o.out.string() << " " << o.width << "x" << o.height << " draw calls "
      << painter.LastDrawCalls() << "\n";
  return 0;
}

}  // namespace runner
