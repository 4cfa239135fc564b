#include "apps/runner/backends.h"

#include "platform/app/sdl/window.h"
#include "platform/audio/sdl/mixer_audio_output.h"
#include "platform/compute/gl/compute_device.h"
#include "platform/input/sdl/event_pump.h"
#include "platform/render/gl/scene_renderer.h"
#include "platform/ui/gl/ui_renderer.h"

namespace runner {

WindowBackends ShippedBackends(platform::Input& input, platform::Trace& trace) {
  WindowBackends b;
  auto window = std::make_unique<platform::sdl::Window>();
  b.input = std::make_unique<platform::sdl::EventPump>(*window, input);
  b.window = std::move(window);
  b.scene = std::make_unique<platform::gl::SceneRenderer>();
  b.ui = std::make_unique<platform::gl::UiRenderer>();
  // Kernels (the lawn's measurement) on the window's context where it has OpenGL 4.3.
  b.openCompute = [](std::string& error) -> std::unique_ptr<platform::ComputeDevice> {
    auto device = std::make_unique<platform::gl::ComputeDevice>();
    if (!device->Init(error)) return nullptr;
    return device;
  };
  b.openAudio = [&trace](std::string& error,
                         std::string& note) -> std::unique_ptr<platform::AudioOutput> {
    auto audio = std::make_unique<platform::sdl::MixerAudioOutput>(&trace);
    if (!audio->Open(error)) return nullptr;
    note = audio->Note();
    return audio;
  };
  return b;
}

}  // namespace runner
