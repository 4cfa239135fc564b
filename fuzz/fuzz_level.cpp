// Level files: the strict reader, then the whole load the game does with one (the assembler's
// scene in the level shell, read by the scene loader). A document with no "kind" is taken as a
// level, so the fuzzer's time goes to the level reader rather than to the scene one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "game/editor/level_file.h"
#include "platform/io/json_util.h"
#include "platform/scene/scene_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const platform::SceneLoader* loader = &fuzz::GameLoader();
  platform::Json doc;
  std::string error;
  if (!platform::ParseJson(std::string(reinterpret_cast<const char*>(data), size), doc, error))
    return 0;
  if (doc.is_object() && !doc.contains("kind")) doc["kind"] = game::kLevelKind;

  game::LevelLayout layout;
  const bool parsed = game::ParseLevel(doc, "fuzz.json", layout, error, &loader->Content());
  if (!parsed) {
    if (error.empty()) __builtin_trap();  // a refused level must say why
    return 0;
  }
  // What the editor would save of an accepted level must read back as the same level.
  game::LevelLayout again;
  std::string againError;
  if (!game::ParseLevel(game::LevelToJson(layout), "again.json", again, againError,
                        &loader->Content()) ||
      game::LevelToJson(again) != game::LevelToJson(layout))
    __builtin_trap();

  platform::TemplateLibrary library;
  platform::Scene scene("Fuzz");
  if (!loader->LoadSceneJson(doc, "fuzz.json", scene, library, error) && error.empty())
    __builtin_trap();
  return 0;
}
