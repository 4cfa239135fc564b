#include "game/editor/level_scene.h"

#include <filesystem>
#include <utility>

#include "platform/io/atomic_file.h"
#include "platform/io/json_util.h"

namespace game {

namespace {

// A shell that does not hold what the assembler fills is the game's fault, not the level's, but
// the message still starts with the level being loaded.
struct ShellError {
  std::string reason;
};

platform::Json* RootObject(platform::Json& scene, const char* name) {
  platform::Json* found = nullptr;
  for (platform::Json& o : scene["objects"]) {
    if (!o.is_object() || o.value("name", "") != name) continue;
    if (found) throw ShellError{"more than one root object named '" + std::string(name) + "'"};
    found = &o;
  }
  if (!found) throw ShellError{"no root object named '" + std::string(name) + "'"};
  return found;
}

platform::Json& FieldsOf(platform::Json& object, const char* type) {
  if (object.contains("behaviours") && object["behaviours"].is_array())
    for (platform::Json& b : object["behaviours"])
      if (b.is_object() && b.value("type", "") == type) {
        if (!b.contains("fields")) b["fields"] = platform::Json::object();
        return b["fields"];
      }
  throw ShellError{"object '" + object.value("name", "") + "' has no " + type};
}

// The scene format places objects by Euler angles; the loader turns them back into the same
// rotation (to float precision).
platform::Json Placed(platform::Json object, const LevelPose& pose) {
  object["position"] = platform::JsonVec3(pose.position);
  object["euler"] = platform::JsonVec3(pose.rotation.EulerAngles());
  return object;
}

void Fill(platform::Json& scene, const LevelLayout& layout) {
  if (!scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array())
    throw ShellError{"not a scene with \"objects\""};

  platform::Json points = platform::Json::array();
  for (const platform::Vec3& p : layout.points)
    points.push_back({{"position", platform::JsonVec3(p)}});
  FieldsOf(*RootObject(scene, kShellPath), "Path")["points"] = std::move(points);

  platform::Json& spawner = *RootObject(scene, kShellSpawner);
  // The markers carry the saved poses as local placements, so their parents stay unmoved.
  for (const char* key : {"position", "euler", "scale", "template"})
    if (spawner.contains(key))
      throw ShellError{"'" + std::string(kShellSpawner) + "' must stand at the origin, found \"" +
                       key + "\""};
  // Keys are added to the spawner before any reference into it is taken: an object's keys live
  // in one vector, which a new key may move.
  if (!spawner.contains("children") || !spawner["children"].is_array())
    spawner["children"] = platform::Json::array();
  platform::Json& spawnerFields = FieldsOf(spawner, "PrefabSpawner");
  platform::Json& children = spawner["children"];
  platform::Json lists = platform::Json::array();
  for (size_t k = 0; k < layout.items.size(); ++k) {
    const LevelItemList& list = layout.items[k];
    const std::string name = "Object-" + std::to_string(k);
    const std::string path = std::string(kShellSpawner) + "/" + name;
    platform::Json markers = platform::Json::array();
    platform::Json positions = platform::Json::array();
    for (size_t i = 0; i < list.poses.size(); ++i) {
      const std::string pose = "Pose-" + std::to_string(i);
      markers.push_back(Placed({{"name", pose}}, list.poses[i]));
      positions.push_back(path + "/" + pose);
    }
    children.push_back(
        {{"name", name},
         {"behaviours",
          {{{"type", "ObjectList"},
            {"fields", {{"prefab", list.prefab}, {"positions", std::move(positions)}}}}}},
         {"children", std::move(markers)}});
    lists.push_back(path);
  }
  spawnerFields["spawners"] = std::move(lists);
  spawnerFields["isInGame"] = true;  // the shell has it; a level is always played

  if (layout.endPlatform)
    scene["objects"].push_back(
        Placed({{"name", kEndPlatformObject}, {"template", layout.endPlatformPrefab}},
               *layout.endPlatform));
}

}  // namespace

bool AssembleLevelScene(const LevelLayout& layout, const std::string& displayName,
                        const platform::ContentRoot& content, platform::Json& scene,
                        std::string& error) {
  const std::string shell = std::string("the level shell content/") + kLevelShell;
  std::filesystem::path file;
  std::string why;
  if (!content.Resolve(kLevelShell, file, why)) {
    error = displayName + ": " + shell + ": " + why;
    return false;
  }
  const platform::ReadResult read = platform::ReadWholeFile(file);
  if (!read.ok) {
    error = displayName + ": " + shell + ": " + read.error;
    return false;
  }
  platform::Json doc;
  if (!platform::ParseJson(read.bytes, doc, why)) {
    error = displayName + ": " + shell + ": not valid JSON: " + why;
    return false;
  }
  try {
    Fill(doc, layout);
  } catch (const ShellError& e) {
    error = displayName + ": " + shell + ": " + e.reason;
    return false;
  }
  scene = std::move(doc);
  return true;
}

platform::DocumentKind LevelDocumentKind() {
  return {kLevelKind,
          [](const platform::Json& doc, const std::string& displayName,
             const platform::ContentRoot& content, platform::Json& scene, std::string& error) {
            LevelLayout layout;
            return ParseLevel(doc, displayName, layout, error, &content) &&
                   AssembleLevelScene(layout, displayName, content, scene, error);
          }};
}

}  // namespace game
