#include "apps/runner/backends.h"

#ifdef __EMSCRIPTEN__
#include "platform/app/web/window.h"
#include "platform/audio/web/web_audio_output.h"
#include "platform/input/web/event_source.h"
#else
#include "platform/app/sdl/window.h"
#include "platform/audio/sdl/mixer_audio_output.h"
#include "platform/compute/gl/compute_device.h"
#include "platform/input/sdl/event_pump.h"
#endif
#include "platform/render/gl/scene_renderer.h"
#include "platform/ui/gl/ui_renderer.h"

namespace runner {

#ifdef __EMSCRIPTEN__
// The browser's: the page's canvas and its events, WebGL2 through the same renderers, Web Audio.
// WebGL2 has no compute shaders, so the kernels stay on the CPU device, said nothing of.
WindowBackends ShippedBackends(platform::Input& input, platform::Trace& trace) {
  WindowBackends b;
  auto window = std::make_unique<platform::web::Window>();
  b.input = std::make_unique<platform::web::EventSource>(*window, input);
  b.window = std::move(window);
  b.scene = std::make_unique<platform::gl::SceneRenderer>();
  b.ui = std::make_unique<platform::gl::UiRenderer>();
  b.openAudio = [&trace](std::string& error,
                         std::string&) -> std::unique_ptr<platform::AudioOutput> {
    auto audio = std::make_unique<platform::web::WebAudioOutput>(&trace);
    if (!audio->Open(error)) return nullptr;
    return audio;
  };
  return b;
}
#else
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
#endif

}  // namespace runner
