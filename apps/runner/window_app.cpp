#include "apps/runner/window_app.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <thread>

#include "platform/app/sdl/window.h"
#include "platform/audio/sdl/mixer_audio_output.h"
#include "platform/compute/gl/compute_device.h"
#include "platform/host/host.h"
#include "platform/input/sdl/event_pump.h"
#include "platform/render/gl/scene_renderer.h"
#include "platform/ui/gl/ui_renderer.h"

namespace runner {
namespace {

using Clock = std::chrono::steady_clock;

// Draws the scene, then the interface over it, into the bound framebuffer.
struct Painter {
  host::gl::SceneRenderer scene;
  host::gl::UiRenderer ui;

  // 0; 2 when a shader or the font is bad content, 1 when the driver failed.
  int Init(const std::filesystem::path& content, std::string& error) {
    if (!scene.Init(content, error)) return scene.FailedOnContent() ? 2 : 1;
    if (!ui.Init(content, error)) return ui.FailedOnContent() ? 2 : 1;
    return 0;
  }
  void Paint(host::Host& h, int width, int height) {
    const host::Input& in = h.GetInput();
    ui.SetPointer(in.PointerPosition().x, in.PointerPosition().y, in.PointerHeld());
    glViewport(0, 0, width, height);
    scene.Render(h.ActiveScene(), h.GetRenderSettings(), h.GetShaderGlobals(), width, height,
                 h.Clock().now);
    ui.Render(h.ActiveScene(), width, height);
  }
};

}  // namespace

int PlayInWindow(host::Host& h, const WindowPlayOptions& o, std::ostream& /*out*/,
                 std::ostream& err) {
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  host::sdl::Window window;
  std::string error;
  host::sdl::WindowOptions wo;
  wo.title = o.title;
  wo.width = o.width;
  wo.height = o.height;
  wo.fullscreen = o.fullscreen;
  if (!window.Open(wo, error)) {
    err << "runner: " << error << " (" << o.noWindowHint << ")\n";
    return 1;
  }
  int w = 0, hgt = 0;
  window.DrawableSize(w, hgt);
  if (const std::string problem = host::sdl::FrameSizeProblem(w, hgt, window.Limits(), false);
      !problem.empty()) {
    err << "runner: " << o.sizeName << ": " << problem << "\n";
    return 2;
  }
  Painter painter;
  if (const int code = painter.Init(o.contentDir, error); code != 0) {
    err << "runner: " << error << "\n";
    return code;
  }
  // Kernels (the lawn's measurement) on the window's context where it has OpenGL 4.3, else on
  // the CPU as headless.
  host::gl::ComputeDevice compute;
  if (compute.Init(error))
    h.SetComputeDevice(&compute);
  else
    err << "runner: " << error << "; compute kernels run on the CPU\n";
  host::sdl::MixerAudioOutput audio(&h.GetTrace());
  if (!audio.Open(error)) {
    err << "runner: sound: " << error << "; running silently\n";
  } else {
    if (!audio.Note().empty()) err << "runner: " << audio.Note() << "\n";
    h.SetAudioOutput(&audio);
  }
  // --mute keeps it silent whatever the player's sound switch says.
  h.GetSoundSwitch().SetListener([&audio, &o](bool on) { audio.SetMuted(o.mute || !on); });
  int sceneLoads = h.SceneLoads();
  host::sdl::EventPump pump(h.GetInput());
  h.GetInput().SetScreenSize(w, hgt);

  // With no vsync (or a driver that ignores it) the frame rate is held by sleeping; the first
  // frames tell which it is.
  bool limit = !window.HasVsync();
  int measured = 0;
  double measuredTime = 0;
  auto last = Clock::now();
  auto next = last;
  GLsync inFlight = nullptr;
  while (true) {
    if (o.stopRequested && o.stopRequested()) break;
    host::sdl::PumpResult r = pump.Pump(window);
    if (r.quit) break;
    if (r.toggleFullscreen) window.SetFullscreen(!window.IsFullscreen());
    // The game pauses itself (where it can) and stays paused until the player resumes it.
    if (r.focusLost) h.GetPauseControl().OnWindowEvent(host::WindowEvent::kFocusLost);
    if (r.minimised) h.GetPauseControl().OnWindowEvent(host::WindowEvent::kMinimised);
    window.DrawableSize(w, hgt);
    if (o.beforeFrame) o.beforeFrame();

    const auto now = Clock::now();
    // A stall (a dragged window, a debugger) must not fire seconds of game time at once.
    const double dt = std::clamp(std::chrono::duration<double>(now - last).count(), 1e-4, 0.1);
    last = now;
    h.RunFrame(dt);
    if (h.SceneLoads() != sceneLoads) {
      // The old scene's meshes and clips went with it.
      sceneLoads = h.SceneLoads();
      painter.scene.ForgetMeshes();
      audio.ForgetClips();
    }
    painter.Paint(h, w, hgt);
    window.Swap();
    // At most one frame in flight: a driver that neither blocks on the swap nor keeps up (a
    // software one on few cores) would otherwise queue frames, and their memory, without end.
    if (inFlight) {
      glClientWaitSync(inFlight, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64{1000000000});
      glDeleteSync(inFlight);
    }
    inFlight = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // The last frame is drawn too, so even the shortest run shows one.
    // Counted in frames run, paused ones too, so a paused game still stops on time.
    if (o.seconds > 0 && h.Uptime() >= o.seconds) break;

    const int fps = h.GetApplication().TargetFrameRate();
    const double frame = 1.0 / (fps > 0 ? fps : 60);
    if (!limit && measured < 30) {
      measuredTime += std::chrono::duration<double>(Clock::now() - now).count();
      if (++measured == 30 && measuredTime / 30 < frame * 0.5) limit = true;
    }
    if (limit) {
      next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frame));
      const auto t = Clock::now();
      if (next < t - std::chrono::milliseconds(100)) next = t;  // fell behind: do not race
      std::this_thread::sleep_until(next);
    } else {
      next = Clock::now();
    }
  }
  if (inFlight) glDeleteSync(inFlight);
  h.GetSoundSwitch().SetListener(nullptr);
  h.SetComputeDevice(nullptr);
  h.SetAudioOutput(nullptr);
  audio.Close();
  return 0;
}

int RenderScreenshot(host::Host& h, const ScreenshotOptions& o, std::ostream& out,
                     std::ostream& err) {
  host::sdl::Window window;
  std::string error;
  host::sdl::WindowOptions wo;
  wo.title = "Runner screenshot";
  // The hidden window itself stays small: the picture is drawn into a framebuffer of its own.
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
          host::sdl::FrameSizeProblem(o.width, o.height, window.Limits(), true);
      !problem.empty()) {
    err << "runner: " << o.sizeName << ": " << problem << "\n";
    return 2;
  }
  Painter painter;
  if (const int code = painter.Init(o.contentDir, error); code != 0) {
    err << "runner: " << error << "\n";
    return code;
  }
  host::gl::OffscreenTarget target;
  if (!target.Create(o.width, o.height, error, 4)) {
    err << "runner: " << error << "\n";
    return 1;
  }
  if (o.runUntilShot) o.runUntilShot();
  target.Bind();
  painter.Paint(h, o.width, o.height);
  target.Resolve();
  if (!painter.scene.WritePng(o.out, o.width, o.height, error)) {
    err << "runner: " << error << "\n";
    return 1;
  }
  const auto stats = painter.scene.LastStats();
  out << "screenshot " << o.out.string() << " " << o.width << "x" << o.height << " draw calls "
      << stats.drawCalls + painter.ui.LastDrawCalls() << "\n";
  return 0;
}

}  // namespace runner
