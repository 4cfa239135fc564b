#pragma once
// Level files: a road and the items placed along it, as the editor saves them and the game plays
// them (docs/level-format.md). A level file is played inside a shell scene that holds the world,
// the character, the bar and the finish line; the program registers that with the scene loader
// as the level kind of document (LevelDocumentKind, game/editor/level_scene.h), so every place
// that loads a scene (the build list, --scene, a restart) can load a level file the same way.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/io/json_fwd.h"
#include "platform/math/quat.h"
#include "platform/math/vec3.h"
#include "platform/scene/content_path.h"

namespace game {

// The value of a level file's "kind"; a scene has none.
inline constexpr const char* kLevelKind = "level";

struct LevelPose {
  platform::Vec3 position;
  platform::Quat rotation;
};

// One road as the editor laid it. `direction` is 0 forward, 1 left, 2 right, 3 backward.
struct LevelRoad {
  int32_t direction = 0;
  int32_t length = 20;
  int32_t rise = 0;
};

// The items placed from one template, in placing order.
struct LevelItemList {
  std::string prefab;  // a template path, relative to content/
  std::vector<LevelPose> poses;
};

struct LevelLayout {
  std::vector<LevelRoad> roads;
  std::vector<platform::Vec3> points;  // the path's points, world space, in running order
  std::optional<LevelPose> endPlatform;
  std::string endPlatformPrefab;  // a template path; empty when endPlatform is not set
  std::vector<LevelItemList> items;
};

// Limits that keep a hostile file from exhausting memory or time.
struct LevelLimits {
  static constexpr size_t kMaxRoads = 4096;
  static constexpr size_t kMaxPoints = 3 * kMaxRoads + 1;
  static constexpr size_t kMaxItemLists = 64;
  static constexpr size_t kMaxItems = 20000;  // over all lists
  static constexpr float kMaxCoordinate = 100000;
  static constexpr int32_t kMaxRoadLength = 10000;
  static constexpr int32_t kMaxRise = 10000;
  // Over the points, end to end: the road's mesh and the props along it grow with it.
  static constexpr float kMaxPathLength = 50000;
  static constexpr uintmax_t kMaxFileBytes = 16u << 20;  // ReadLevelFile refuses larger files
};

const char* RoadDirectionName(int32_t direction);  // "forward", ...; "" outside 0..3

// True when the document is a level file (its "kind" is "level"), whatever else is wrong with it.
bool IsLevelDocument(const platform::Json& doc);

// Checks and reads a level document. Errors name `displayName`, the JSON location and what is
// wrong. With `content`, every template path must resolve inside it.
bool ParseLevel(const platform::Json& doc, const std::string& displayName, LevelLayout& out,
                std::string& error, const platform::ContentRoot* content = nullptr);
bool ReadLevelFile(const std::filesystem::path& file, LevelLayout& out, std::string& error,
                   const platform::ContentRoot* content = nullptr);
platform::Json LevelToJson(const LevelLayout& layout);
// Atomic: a failed write leaves the previous file as it was. The error names the file.
bool WriteLevelFile(const std::filesystem::path& file, const LevelLayout& layout,
                    std::string& error);

// The editor's link to the files it works on: a service the app provides to the host.
class LevelSession {
 public:
  // Where Save writes. Empty: saving is refused with a clear error.
  std::filesystem::path saveTo;
  // A layout for the editor to continue instead of starting a new road.
  std::optional<LevelLayout> continueFrom;

  // Writes the layout to saveTo atomically; false with the reason (also kept in LastError).
  bool Save(const LevelLayout& layout, std::string& error);
  bool HasSaved() const { return saves_ > 0; }
  int Saves() const { return saves_; }
  const std::filesystem::path& LastSaved() const { return lastSaved_; }
  const std::string& LastError() const { return lastError_; }

 private:
  int saves_ = 0;
  std::filesystem::path lastSaved_;
  std::string lastError_;
};

}  // namespace game
