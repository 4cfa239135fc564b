#pragma once
// Plays a level file: the shell scene content/scenes/LevelShell.json (the world, the character,
// the bar, the finish line, on a default road) with the file's road and items put into it. The
// names below are the shell's objects the assembler fills (docs/level-format.md).
#include <string>

#include "game/editor/level_file.h"
#include "platform/io/json_fwd.h"
#include "platform/scene/content_path.h"
#include "platform/scene/scene_file.h"

namespace game {

inline constexpr const char* kLevelShell = "scenes/LevelShell.json";
// A root object carrying the level's Path: its points become the file's.
inline constexpr const char* kShellPath = "Path";
// A root object carrying a PrefabSpawner, at the origin: it gets one child "Object-<k>" per item
// list, an ObjectList whose positions are marker children "Pose-<i>" at the saved poses.
inline constexpr const char* kShellSpawner = "LevelItems";
// The root object the file's end platform template is copied to.
inline constexpr const char* kEndPlatformObject = "EndPlatform";

// The scene document that plays `layout`. Errors name displayName.
bool AssembleLevelScene(const LevelLayout& layout, const std::string& displayName,
                        const platform::ContentRoot& content, platform::Json& scene,
                        std::string& error);

// Level files as the scene loader plays them (HostConfig::documentKinds): read strictly, then
// assembled in the shell.
platform::DocumentKind LevelDocumentKind();

}  // namespace game
