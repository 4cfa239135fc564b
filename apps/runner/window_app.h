#pragma once
// The window side of `runner`: playing in a window with sound, and rendering a screenshot with no
// display, through the backends' contracts (backends.h) only.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "apps/runner/backends.h"
#include "platform/app/screen.h"
#include "platform/render/draw_list.h"

namespace platform {
class Host;
class ParticleEmitter;
}  // namespace platform

namespace runner {

// Draws the host's frame as a window shows it: the active scene's draw list, then the interface
// over it with the pointer's tints, into the frame the window begins.
class FramePainter {
 public:
  FramePainter(platform::SceneRenderer& scene, platform::UiRenderer& ui);
  // 0; 2 when a shader or the font is bad content, 1 when the driver failed.
  int Init(const std::filesystem::path& contentDir, std::string& error);
  // After Init: what it worked around in the content, for the log (empty: nothing).
  const std::string& Warning() const;
  void Paint(platform::Host& h, platform::Window& window, int width, int height);
  // Draw calls of the last frame, the interface's included.
  int LastDrawCalls() const;

 private:
  platform::SceneRenderer* scene_;
  platform::UiRenderer* ui_;
  platform::DrawList list_;
  std::vector<platform::ParticleEmitter*> emitters_;
  std::vector<platform::ParticleSource> particles_;
};

struct WindowPlayOptions {
  int width = platform::kGameScreen.width;
  int height = platform::kGameScreen.height;
  bool fullscreen = false;
  bool mute = false;
  std::string title = "Runner";
  // Said after the reason when no window opens.
  std::string noWindowHint = "use --headless where there is no display";
  // Where the size came from, for a message when the context cannot draw that much
  // ("--size 9000x100", "the default size").
  std::string sizeName = "the window's size";
  double seconds = -1;  // stop after this many seconds of frames; -1: until the window closes
  std::filesystem::path contentDir;
  // Called before every frame (the demo mode steers here); may be empty.
  std::function<void()> beforeFrame;
  // Polled between frames: true ends the run (Ctrl-C).
  std::function<bool()> stopRequested;
  // Asked when the window is closed: false keeps it open (the editor asks about unsaved
  // changes first). Empty: a close ends the run.
  std::function<bool()> allowClose;
};

// A run in a window a frame at a time: what PlayInWindow loops over, and what the browser's
// animation frames step one by one.
class WindowPlay {
 public:
  WindowPlay(platform::Host& host, WindowBackends& backends, const WindowPlayOptions& options,
             std::ostream& err);
  ~WindowPlay();
  WindowPlay(const WindowPlay&) = delete;
  WindowPlay& operator=(const WindowPlay&) = delete;

  // Opens the window, the renderers and the devices: 0, else the exit code as PlayInWindow's.
  int Open();
  // One frame of `dt` seconds, drawn and shown; false once the run ends (the window closed, a
  // stop asked for, its seconds run out).
  bool Frame(double dt);
  // Hands the host its own devices back; the window stays as it is.
  void Close();

 private:
  platform::Host* h_;
  WindowBackends* b_;
  const WindowPlayOptions* o_;
  std::ostream* err_;
  std::unique_ptr<FramePainter> painter_;
  std::unique_ptr<platform::ComputeDevice> compute_;
  std::unique_ptr<platform::AudioOutput> audio_;
  int width_ = 0, height_ = 0;
  int sceneLoads_ = 0;
  bool open_ = false;
};

// Plays in a window until it is closed (or `seconds` of game time). 0; 2 with the reason on `err`
// when a shader or the font of the content folder is bad, or the size is more than the context
// draws; 1 when the window, renderer or interface cannot start for another reason.
int PlayInWindow(platform::Host& host, WindowBackends& backends, const WindowPlayOptions& options,
                 std::ostream& out, std::ostream& err);

struct ScreenshotOptions {
  int width = platform::kGameScreen.width;
  int height = platform::kGameScreen.height;
  std::string sizeName = "the screen";  // where the size came from, for messages
  std::filesystem::path contentDir;
  std::filesystem::path out;
  // Runs the game up to the moment of the picture; called once the context, the renderers and
  // the picture are ready, so a size or content they refuse is said before the run.
  std::function<void()> runUntilShot;
};

// Opens an offscreen window, runs `runUntilShot`, then draws the host's active scene as it
// stands into a PNG (replaced atomically). Prints the frame's draw calls on `out`. 0; 2 with the
// reason on `err` for a bad shader or font, or a size the context cannot draw; 1 for any other
// failure (no context, the file cannot be written).
int RenderScreenshot(platform::Host& host, WindowBackends& backends,
                     const ScreenshotOptions& options, std::ostream& out, std::ostream& err);

}  // namespace runner
