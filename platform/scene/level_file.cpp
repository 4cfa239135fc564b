/*
 * Turns a level layout into a JSON document, writes it to disk, and recognises such a document by
 * its kind. Saving runs from LevelSession::Save through WriteLevelFile to LevelToJson, and a
 * failure comes back as text in the caller's error. The level assembler is one object for the
 * whole program, reached through a setter and a getter.
 */
#include "platform/scene/level_file.h"

#include <utility>

#include "platform/io/atomic_file.h"

namespace host {

namespace {

LevelAssembler& Assembler() {
  // Built on the first call, so it can be set even while other static objects are being
  // initialised.
  static LevelAssembler assembler;
  return assembler;
}

Json PoseJson(const LevelPose& p) {
  return Json{{"position", JsonVec3(p.position)}, {"rotation", JsonQuat(p.rotation)}};
}

}  // namespace

const char* RoadDirectionName(int32_t direction) {
  // The order is the numbering of directions: 2 gives "right", while -1 or 4 gives an empty text.
  static const char* const kNames[] = {"forward", "left", "right", "backward"};
  return direction >= 0 && direction < 4 ? kNames[direction] : "";
}

bool IsLevelDocument(const Json& doc) {
  // The order matters: the key is looked up only in an object, and read as text only once it is
  // known to be one.
  return doc.is_object() && doc.contains("kind") && doc["kind"].is_string() &&
         doc["kind"].get<std::string>() == kLevelKind;
}

bool ParseLevel(const Json&, const std::string& displayName, LevelLayout&, std::string& error,
                const ContentRoot*) {
  error = displayName + ": level files cannot be read yet";
  return false;
}

bool ReadLevelFile(const std::filesystem::path& file, LevelLayout& out, std::string& error,
                   const ContentRoot* content) {
  ReadResult r = ReadWholeFile(file);
  if (!r.ok) {
    error = r.error;
    return false;
  }
  Json doc;
  if (!ParseJson(r.bytes, doc, error)) {
    error = file.string() + ": " + error;
    return false;
  }
  return ParseLevel(doc, file.string(), out, error, content);
}

Json LevelToJson(const LevelLayout& layout) {
  Json roads = Json::array();
  for (const LevelRoad& r : layout.roads)
    roads.push_back(
        {{"direction", RoadDirectionName(r.direction)}, {"length", r.length}, {"rise", r.rise}});
  Json points = Json::array();
  for (const Vec3& p : layout.points) points.push_back(JsonVec3(p));
  Json items = Json::array();
  for (const LevelItemList& list : layout.items) {
    Json poses = Json::array();
    for (const LevelPose& p : list.poses) poses.push_back(PoseJson(p));
    items.push_back({{"template", list.prefab}, {"positions", poses}});
  }
  Json doc = {{"format", 1}, {"kind", kLevelKind}, {"roads", roads}, {"points", points}};
  // Without an end platform the key is left out altogether.
  if (layout.endPlatform) {
    Json end = PoseJson(*layout.endPlatform);
    end["template"] = layout.endPlatformPrefab;
    doc["endPlatform"] = end;
  }
  doc["items"] = items;
  return doc;
}

bool WriteLevelFile(const std::filesystem::path& file, const LevelLayout& layout,
                    std::string& error) {
  const WriteResult w = WriteFileAtomically(file, LevelToJson(layout).dump(1) + "\n");
  if (!w.ok) error = w.error;
  return w.ok;
}

void SetLevelAssembler(LevelAssembler assembler) {
  Assembler() = std::move(assembler);
}

const LevelAssembler& GetLevelAssembler() {
  return Assembler();
}

bool LevelSession::Save(const LevelLayout& layout, std::string& error) {
  // Both failures end below, where the error is also kept in lastError_; lastSaved_ still names
  // the last file that was written.
  if (saveTo.empty()) {
    error = "no file to save the level to";
  } else if (WriteLevelFile(saveTo, layout, error)) {
    ++saves_;
    lastSaved_ = saveTo;
    lastError_.clear();
    return true;
  }
  lastError_ = error;
  return false;
}

}  // namespace host
