// Scene files as the loader reads them: any bytes, through the JSON parser, into a scene of the
// game's behaviours, with templates and assets from a copy of the shipped content.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/io/json_util.h"
#include "platform/scene/scene_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const platform::SceneLoader* loader = &fuzz::GameLoader();
  platform::Json doc;
  std::string error;
  if (!platform::ParseJson(std::string(reinterpret_cast<const char*>(data), size), doc, error))
    return 0;
  // A fresh library each time: a template read by one input must not hide a fault from the next.
  platform::TemplateLibrary library;
  platform::Scene scene("Fuzz");
  if (!loader->LoadSceneJson(doc, "fuzz.json", scene, library, error) && error.empty()) {
    __builtin_trap();  // a refused scene must say why
  }
  return 0;
}
