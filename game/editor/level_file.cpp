/*
 * Turns level layouts into JSON files and back, checking everything on the way in. Reading goes
 * from bytes to JSON to ReadLevel, whose helpers throw a LoadError carrying the JSON location at
 * the first problem; ParseLevel turns that into a message and a false result. Writing builds the
 * whole document from the layout and hands it to an atomic write, and LevelSession adds the target
 * path and the record of past saves. The key names appear in both halves and have to change
 * together.
 */
#include "game/editor/level_file.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/io/atomic_file.h"
#include "platform/io/json_util.h"
#include "platform/scene/load_error.h"

namespace game {

namespace {

platform::Json PoseJson(const LevelPose& p) {
  return platform::Json{{"position", platform::JsonVec3(p.position)},
                        {"rotation", platform::JsonQuat(p.rotation)}};
}

}  // namespace

// The index is the number kept in LevelRoad::direction. ReadRoad goes the other way by searching
// these same names, so reordering them would change the meaning of layouts in memory.
const char* RoadDirectionName(int32_t direction) {
  static const char* const kNames[] = {"forward", "left", "right", "backward"};
  return direction >= 0 && direction < 4 ? kNames[direction] : "";
}

// Each test guards the next: the lookup needs the key to exist and the conversion needs a string.
// A document of any shape therefore gives false, not an exception.
bool IsLevelDocument(const platform::Json& doc) {
  return doc.is_object() && doc.contains("kind") && doc["kind"].is_string() &&
         doc["kind"].get<std::string>() == kLevelKind;
}

namespace {

// A value as a message shows it. Deeply nested or huge values are described, not dumped: a
// hostile file must not make its own error message costly.
std::string Shown(const platform::Json& j) {
  // A flat list of up to 8 plain values is shown as it is. [1, [2]] becomes "a list of 2 values",
  // since one nested element is enough to describe the list instead.
  if (j.is_array()) {
    for (const platform::Json& e : j)
      if (e.is_structured()) return "a list of " + std::to_string(j.size()) + " values";
    if (j.size() > 8) return "a list of " + std::to_string(j.size()) + " values";
  } else if (j.is_object()) {
    return "an object";
  }
  return platform::JsonPreview(j);
}

// The message, with its preview of the value, is built only on failure, so valid input does not
// pay for it.
void Need(bool ok, const std::string& at, const char* what, const platform::Json& j) {
  if (!ok) throw platform::LoadError(at, std::string("expected ") + what + ", found " + Shown(j));
}

// Refuses misspelled keys, which matters most for an optional one: a mistyped "endPlatform" would
// otherwise be dropped in silence. `j` must already be known to be an object. The location names
// the key itself, such as /roads/0/speed.
void OnlyKeys(const platform::Json& j, const std::string& at,
              std::initializer_list<const char*> allowed) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool ok = false;
    for (const char* a : allowed)
      ok = ok || it.key() == a;
    if (!ok) throw platform::LoadError(at + "/" + it.key(), "unknown key '" + it.key() + "'");
  }
}

// Returns a reference into `j`, so the document has to outlive its use. The location is that of
// the enclosing object, because the missing key has none of its own.
const platform::Json& Required(const platform::Json& j, const std::string& at, const char* key,
                               const char* what) {
  if (!j.contains(key))
    throw platform::LoadError(at, std::string("missing \"") + key + "\" (" + what + ")");
  return j[key];
}

// A stream writes 50000 as "50000", where std::to_string would add six decimals.
std::string Text(float v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// Numbers a level holds are refused beyond the limits rather than clamped: a coordinate of 1e30
// is a broken file, not a far-away item.
float Coordinate(const platform::Json& j, const std::string& at) {
  float v = 0;
  Need(platform::JsonToFloat(j, v), at, "a number", j);
  // Written as a negated "within the limit" so that NaN, for which the comparison is false, is
  // refused as well.
  if (!(std::fabs(v) <= LevelLimits::kMaxCoordinate))
    throw platform::LoadError(at, "expected a number from -" + Text(LevelLimits::kMaxCoordinate) +
                                      " to " + Text(LevelLimits::kMaxCoordinate) + ", found " +
                                      Shown(j));
  return v;
}

platform::Vec3 ReadPoint(const platform::Json& j, const std::string& at) {
  Need(j.is_array() && j.size() == 3, at, "a point [x, y, z]", j);
  // Braces evaluate from left to right, so with several bad coordinates the first one is reported.
  return {Coordinate(j[0], at + "/0"), Coordinate(j[1], at + "/1"), Coordinate(j[2], at + "/2")};
}

platform::Quat ReadRotation(const platform::Json& j, const std::string& at) {
  Need(j.is_array() && j.size() == 4, at, "a rotation quaternion [x, y, z, w]", j);
  float c[4];
  for (int i = 0; i < 4; ++i)
    c[i] = Coordinate(j[i], at + "/" + std::to_string(i));
  // The squares are summed in double, so very small parts do not vanish before the zero length
  // test.
  const double length = std::sqrt(double(c[0]) * c[0] + double(c[1]) * c[1] + double(c[2]) * c[2] +
                                  double(c[3]) * c[3]);
  if (!(length > 1e-6))
    throw platform::LoadError(at, "a rotation quaternion must not be of zero length");
  // A unit rotation is kept bit for bit, so a level read and saved again writes the same file.
  const platform::Quat q{c[0], c[1], c[2], c[3]};
  // [0, 0, 0, 2] has length 2 and becomes [0, 0, 0, 1]. [0, 0.7071068, 0, 0.7071068] is within
  // 1e-6 of unit length and is kept.
  return std::fabs(length - 1) <= 1e-6 ? q : q.Normalized();
}

// Both bounds are included. A number written as 20.0 is a float to the parser and is refused even
// though its value is whole.
int32_t ReadInteger(const platform::Json& j, const std::string& at, int32_t lo, int32_t hi) {
  Need(j.is_number_integer(), at, "an integer", j);
  // The parser keeps every literal without a sign as unsigned, 0 included: both bounds apply to
  // it as to any other integer, once it is known to fit a signed 64-bit value.
  const bool fits =
      !j.is_number_unsigned() || j.get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max());
  // Without `fits`, 18446744073709551615 would convert to -1 and pass as a rise. The int32_t
  // bounds also make the cast at the end lossless.
  const bool inRange = fits && j.get<int64_t>() >= lo && j.get<int64_t>() <= hi;
  if (!inRange)
    throw platform::LoadError(at, "expected an integer from " + std::to_string(lo) + " to " +
                                      std::to_string(hi) + ", found " + Shown(j));
  return static_cast<int32_t>(j.get<int64_t>());
}

// Returns the path as written, not the resolved file, so saving it again gives the same text.
// Without `content` only the type and emptiness are checked.
std::string ReadTemplate(const platform::Json& j, const std::string& at,
                         const platform::ContentRoot* content) {
  Need(j.is_string(), at, "a template path", j);
  std::string path = j.get<std::string>();
  std::filesystem::path file;
  std::string why;
  if (path.empty()) throw platform::LoadError(at, "empty template path");
  if (content && !content->Resolve(path, file, why)) throw platform::LoadError(at, why);
  return path;
}

// The caller passes the allowed keys because an end platform carries a "template" beside its pose,
// while a placed item may not.
LevelPose ReadPose(const platform::Json& j, const std::string& at,
                   std::initializer_list<const char*> keys) {
  Need(j.is_object(), at, "a pose {\"position\": [x, y, z], \"rotation\": [x, y, z, w]}", j);
  OnlyKeys(j, at, keys);
  LevelPose p;
  p.position = ReadPoint(Required(j, at, "position", "[x, y, z]"), at + "/position");
  p.rotation = ReadRotation(Required(j, at, "rotation", "[x, y, z, w]"), at + "/rotation");
  return p;
}

LevelRoad ReadRoad(const platform::Json& j, const std::string& at) {
  Need(j.is_object(), at, "a road {\"direction\", \"length\", \"rise\"}", j);
  OnlyKeys(j, at, {"direction", "length", "rise"});
  LevelRoad r;
  const platform::Json& d = Required(j, at, "direction", "forward, left, right or backward");
  Need(d.is_string(), at + "/direction", "forward, left, right or backward", d);
  // Replaces the default of 0, which would let an unknown name pass as forward.
  r.direction = -1;
  for (int32_t k = 0; k < 4; ++k)
    if (d.get<std::string>() == RoadDirectionName(k)) r.direction = k;
  if (r.direction < 0)
    throw platform::LoadError(at + "/direction",
                              "expected forward, left, right or backward, found " + Shown(d));
  // A road has at least one unit of length, while its rise may be 0 or negative.
  r.length = ReadInteger(Required(j, at, "length", "units, above 0"), at + "/length", 1,
                         LevelLimits::kMaxRoadLength);
  r.rise = ReadInteger(Required(j, at, "rise", "units up, below 0 down"), at + "/rise",
                       -LevelLimits::kMaxRise, LevelLimits::kMaxRise);
  return r;
}

// Fills `out` as it goes and may throw halfway, so the caller has to pass a layout it can throw
// away. Roads and points are each checked alone; nothing here compares the two.
void ReadLevel(const platform::Json& doc, LevelLayout& out, const platform::ContentRoot* content) {
  Need(doc.is_object(), "", "a level object {\"kind\": \"level\", ...}", doc);
  OnlyKeys(doc, "", {"format", "kind", "roads", "points", "endPlatform", "items"});
  const platform::Json& format = Required(doc, "", "format", "1");
  // Compared as JSON values, so the string "1" or an object is refused without a separate type
  // check.
  if (format != 1)
    throw platform::LoadError("/format",
                              "unsupported format " + Shown(format) + " (this game reads 1)");
  const platform::Json& kind = Required(doc, "", "kind", "\"level\"");
  if (kind != kLevelKind)
    throw platform::LoadError("/kind", "expected \"level\", found " + Shown(kind));

  const platform::Json& roads = Required(doc, "", "roads", "a list of roads, may be empty");
  Need(roads.is_array(), "/roads", "a list of roads", roads);
  // The count is checked before the reserve, so an oversized list costs no further memory.
  if (roads.size() > LevelLimits::kMaxRoads)
    throw platform::LoadError("/roads", "at most " + std::to_string(LevelLimits::kMaxRoads) +
                                            " roads, found " + std::to_string(roads.size()));
  out.roads.reserve(roads.size());
  for (size_t i = 0; i < roads.size(); ++i)
    out.roads.push_back(ReadRoad(roads[i], "/roads/" + std::to_string(i)));

  const platform::Json& points = Required(doc, "", "points", "the path's points, 2 or more");
  Need(points.is_array(), "/points", "a list of points", points);
  // Two points are the least that make a path; the upper limit works out to 3 * 4096 + 1 = 12289.
  if (points.size() < 2 || points.size() > LevelLimits::kMaxPoints)
    throw platform::LoadError("/points", "a level needs from 2 to " +
                                             std::to_string(LevelLimits::kMaxPoints) +
                                             " points, found " + std::to_string(points.size()));
  out.points.reserve(points.size());
  double length = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    out.points.push_back(ReadPoint(points[i], "/points/" + std::to_string(i)));
    // Straight distances between neighbours: (0, 0, 0), (0, 0, 20), (20, 0, 20) make 40. A
    // repeated point adds 0 and is accepted, as long as the whole path has some length.
    if (i > 0) length += platform::Distance(out.points[i - 1], out.points[i]);
  }
  if (length > LevelLimits::kMaxPathLength)
    throw platform::LoadError("/points", "the road is " + std::to_string(std::lround(length)) +
                                             " units long, more than a level's " +
                                             Text(LevelLimits::kMaxPathLength));
  if (!(length > 0))
    throw platform::LoadError("/points", "the points are all the same: the road has no length");

  // The one optional key. Without it endPlatform stays unset and its template path empty.
  if (doc.contains("endPlatform")) {
    const platform::Json& end = doc["endPlatform"];
    // ReadPose lets "template" through but does not read it; the next statement takes it from the
    // same object.
    out.endPlatform = ReadPose(end, "/endPlatform", {"template", "position", "rotation"});
    out.endPlatformPrefab =
        ReadTemplate(Required(end, "/endPlatform", "template", "a template path"),
                     "/endPlatform/template", content);
  }

  const platform::Json& items = Required(doc, "", "items", "a list of item lists, may be empty");
  Need(items.is_array(), "/items", "a list of item lists", items);
  if (items.size() > LevelLimits::kMaxItemLists)
    throw platform::LoadError("/items", "at most " + std::to_string(LevelLimits::kMaxItemLists) +
                                            " item lists, found " + std::to_string(items.size()));
  // Counts over all the lists: 15000 poses and then 6000 fail at the second list, with a total of
  // 21000, although each list alone is under the limit.
  size_t total = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string at = "/items/" + std::to_string(i);
    const platform::Json& list = items[i];
    Need(list.is_object(), at, "an item list {\"template\", \"positions\"}", list);
    OnlyKeys(list, at, {"template", "positions"});
    LevelItemList l;
    l.prefab =
        ReadTemplate(Required(list, at, "template", "a template path"), at + "/template", content);
    const platform::Json& poses = Required(list, at, "positions", "a list of poses");
    Need(poses.is_array(), at + "/positions", "a list of poses", poses);
    total += poses.size();
    if (total > LevelLimits::kMaxItems)
      throw platform::LoadError(at + "/positions", "at most " +
                                                       std::to_string(LevelLimits::kMaxItems) +
                                                       " items in a level, over all lists");
    // Reached only after the total has passed its check, so the sum of these reserves is bounded
    // too.
    l.poses.reserve(poses.size());
    for (size_t k = 0; k < poses.size(); ++k)
      l.poses.push_back(
          ReadPose(poses[k], at + "/positions/" + std::to_string(k), {"position", "rotation"}));
    out.items.push_back(std::move(l));
  }
}

}  // namespace

bool ParseLevel(const platform::Json& doc, const std::string& displayName, LevelLayout& out,
                std::string& error, const platform::ContentRoot* content) {
  // Read into a local layout and moved out only on success, so a failed read leaves the caller's
  // `out` as it was.
  LevelLayout layout;
  try {
    ReadLevel(doc, layout, content);
  } catch (const platform::LoadError& e) {
    // The document itself has an empty location, shown as "/". A bad length in the third road is
    // reported at /roads/2/length.
    error = displayName + ": at " + (e.Location().empty() ? "/" : e.Location()) + ": " + e.what();
    return false;
  }
  out = std::move(layout);
  return true;
}

bool ReadLevelFile(const std::filesystem::path& file, LevelLayout& out, std::string& error,
                   const platform::ContentRoot* content) {
  // The size limit, 16 * 1048576 bytes, goes to the read itself, so it applies before any parsing.
  platform::ReadResult r = platform::ReadWholeFile(file, LevelLimits::kMaxFileBytes);
  if (!r.ok) {
    error = r.error;
    return false;
  }
  platform::Json doc;
  if (!platform::ParseJson(r.bytes, doc, error)) {
    // `error` holds the parser's message at this point; the right side is put together before the
    // assignment replaces it.
    error = file.string() + ": not valid JSON: " + error;
    return false;
  }
  return ParseLevel(doc, file.string(), out, error, content);
}

platform::Json LevelToJson(const LevelLayout& layout) {
  platform::Json roads = platform::Json::array();
  // The inner braces become an object because each entry is a pair led by a string.
  for (const LevelRoad& r : layout.roads)
    roads.push_back(
        {{"direction", RoadDirectionName(r.direction)}, {"length", r.length}, {"rise", r.rise}});
  platform::Json points = platform::Json::array();
  for (const platform::Vec3& p : layout.points)
    points.push_back(platform::JsonVec3(p));
  platform::Json items = platform::Json::array();
  for (const LevelItemList& list : layout.items) {
    platform::Json poses = platform::Json::array();
    for (const LevelPose& p : list.poses)
      poses.push_back(PoseJson(p));
    // A list without poses is still written, with empty "positions", which ReadLevel accepts.
    items.push_back({{"template", list.prefab}, {"positions", poses}});
  }
  platform::Json doc = {{"format", 1}, {"kind", kLevelKind}, {"roads", roads}, {"points", points}};
  // The key is left out when there is no end platform, as ReadLevel would refuse one with an empty
  // template path.
  if (layout.endPlatform) {
    platform::Json end = PoseJson(*layout.endPlatform);
    end["template"] = layout.endPlatformPrefab;
    doc["endPlatform"] = end;
  }
  doc["items"] = items;
  return doc;
}

bool WriteLevelFile(const std::filesystem::path& file, const LevelLayout& layout,
                    std::string& error) {
  // The whole text is ready before the file is touched. `error` is set only on failure, so its old
  // content survives a success.
  const platform::WriteResult w =
      platform::WriteFileAtomically(file, LevelToJson(layout).dump(1) + "\n");
  if (!w.ok) error = w.error;
  return w.ok;
}

// Both kinds of failure run on to the end, where the reason is kept for LastError; only success
// returns early. A failed save leaves saves_ and lastSaved_ alone, so HasSaved and LastSaved still
// tell of the last good one.
bool LevelSession::Save(const LevelLayout& layout, std::string& error) {
  if (saveTo.empty()) {
    error = "no file to save the level to";
  } else if (WriteLevelFile(saveTo, layout, error)) {
    ++saves_;
    // A copy, as saveTo is public and may point elsewhere later.
    lastSaved_ = saveTo;
    lastError_.clear();
    return true;
  }
  lastError_ = error;
  return false;
}

}  // namespace game
