#pragma once
// The backends a run in a window is made of, through their contracts only. Which ones is decided
// in one place: ShippedBackends (backends.cpp, built with the window backends) makes the game's
// own; tests hand in headless ones (NullWindow, ScriptedInputSource, CountingSceneRenderer,
// CountingUiRenderer).
#include <functional>
#include <memory>
#include <string>

#include "platform/app/window.h"
#include "platform/audio/audio.h"
#include "platform/compute/compute_device.h"
#include "platform/input/input_source.h"
#include "platform/render/scene_renderer.h"
#include "platform/ui/ui_renderer.h"

namespace platform {
class Input;
class Trace;
}  // namespace platform

namespace runner {

// Destroyed renderers first, the window last: what lives on its context goes before it.
struct WindowBackends {
  std::unique_ptr<platform::Window> window;
  std::unique_ptr<platform::InputSource> input;  // the window's input, into the host's
  std::unique_ptr<platform::SceneRenderer> scene;
  std::unique_ptr<platform::UiRenderer> ui;
  // Once the window is open, its context current: the kernels' device on it, or none with the
  // reason (they run on the CPU then, as headless). Empty: the CPU, said nothing of.
  std::function<std::unique_ptr<platform::ComputeDevice>(std::string& error)> openCompute;
  // The sound, or none with the reason (the game plays silently then); `note` is said once, when
  // it runs silently for want of a device. Empty: the host's recording output.
  std::function<std::unique_ptr<platform::AudioOutput>(std::string& error, std::string& note)>
      openAudio;
};

// The game's own: SDL's window and input, the OpenGL scene and interface renderers and compute
// device, SDL's mixer for the sound. The input goes into `input`, sounds are traced to `trace`.
WindowBackends ShippedBackends(platform::Input& input, platform::Trace& trace);

}  // namespace runner
