/*
 * Loads scenes and templates from JSON into live objects, and copies object trees. A FileRead
 * handles one file: it builds the objects first, sets references by path aside, then resolves
 * them, checks the behaviours and prepares them. A template is loaded once into the library's own
 * store scene, and a file that uses it gets a copy made by Instantiate. Problems travel inside a
 * load as exceptions, which LoadSceneJson and LoadTemplate turn into false and an error text.
 */
#include "platform/scene/scene_file.h"

#include <algorithm>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/io/atomic_file.h"
#include "platform/io/json_util.h"
#include "platform/scene/copy_map.h"
#include "platform/scene/field_codec.h"
#include "platform/scene/json_read.h"
#include "platform/scene/load_context.h"
#include "platform/scene/load_error.h"
#include "platform/scene/type_registry.h"

namespace platform {

namespace {

std::string Number(float v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// A number outside its declared range is refused where it is read, not clamped quietly.
void CheckRange(const FieldInfo& f, const Behaviour& b, const std::string& at) {
  // The value is read back through the field's own writer, so the test is on what the behaviour
  // now holds, not on the JSON text. A field that does not write a number passes.
  const Json v = f.write(b);
  if (!v.is_number()) return;
  const double d = v.get<double>();
  // Both ends are allowed: with a range of 0 to 1, 1 passes and 1.5 is refused.
  if (d >= f.min && d <= f.max) return;
  throw LoadError(at, "expected a value from " + Number(f.min) + " to " + Number(f.max) +
                          ", found " + v.dump());
}

}  // namespace

TemplateLibrary::TemplateLibrary(SharedHandleTable handles)
    : store_(std::make_unique<Scene>("templates", nullptr, std::move(handles))) {
  // The store is held from the start, as its objects only serve as originals to copy. A template
  // used inside another is instantiated into this store too, but that call pairs its release with
  // a hold of its own.
  store_->HoldMoments();
}

SceneObject* TemplateLibrary::Find(const std::string& path) const {
  auto it = templates_.find(path);
  return it == templates_.end() ? nullptr : it->second;
}

std::shared_ptr<const void> TemplateLibrary::FindAsset(std::type_index kind,
                                                       const std::string& path) const {
  auto it = assets_.find({kind, path});
  return it == assets_.end() ? nullptr : it->second;
}

namespace {

// An error already phrased for the user, with its file.
struct FileError {
  std::string message;
};

bool ReadJsonFile(const std::filesystem::path& file, Json& out, std::string& error) {
  const ReadResult read = ReadWholeFile(file, kMaxSceneFileBytes);
  if (!read.ok) {
    error = read.error;
    return false;
  }
  if (!ParseJson(read.bytes, out, error)) {
    error = file.string() + ": not valid JSON: " + error;
    return false;
  }
  return true;
}

// The "kind" text of a document that is not a scene; nullptr for a scene.
const std::string* KindOf(const Json& doc) {
  if (!doc.is_object()) return nullptr;
  auto it = doc.find("kind");
  // A "kind" that is not a text also gives nullptr; the document is then read as a scene, where
  // CheckKeys refuses the key. The pointer looks into doc and must not outlive it.
  return it == doc.end() ? nullptr : it->get_ptr<const std::string*>();
}

void CheckKeys(const Json& j, const std::string& at, std::initializer_list<const char*> allowed) {
  // The first unlisted key ends the load, so a misspelt key is reported and not ignored. With
  // "nmae" in the first object, the location is /objects/0/nmae.
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool ok = false;
    for (const char* a : allowed)
      ok = ok || it.key() == a;
    if (!ok) throw LoadError(at + "/" + it.key(), "unknown key '" + it.key() + "'");
  }
}

}  // namespace

// The state of reading one file. ReadObject makes objects and notes what must wait;
// ResolveReferences must come after the last object is made, since a path may name an object
// further down the file. The callbacks in ctx capture this, so a FileRead must stay where it was
// built: a copy's callbacks would still write into the first one.
struct SceneLoader::FileRead {
  const SceneLoader& loader;
  TemplateLibrary& library;
  std::string fileName;  // for messages
  Scene& target;
  // Top-level paths are looked up here and not among the target's own roots: for a template the
  // target is the shared store, which also holds other templates' objects.
  std::vector<SceneObject*> roots;  // the objects this file made at its top level
  // Names stay as read while references resolve, so views of them hold.
  std::unordered_map<const Node*, std::unordered_map<std::string_view, SceneObject*>> byName;
  struct Deferred {
    std::string path, location;
    std::function<void(SceneObject&)> set;
  };
  std::vector<Deferred> deferred;
  // A behaviour listed in this file. Those that come with a template are not recorded: the
  // template's own load checked them, and Instantiate prepares the copies.
  struct Made {
    Behaviour* behaviour;
    const BehaviourType* type;
    std::string location;
  };
  std::vector<Made> made;
  LoadContext ctx;

  FileRead(const SceneLoader& l, TemplateLibrary& lib, std::string name, Scene& t)
      : loader(l), library(lib), fileName(std::move(name)), target(t) {
    // Must come before any object is read: Instantiate looks up behaviour types in the target
    // scene and throws for one it cannot find.
    target.SetTypes(loader.types_);
    ctx.types = loader.types_;
    ctx.deferObject = [this](const std::string& path, const std::string& at,
                             std::function<void(SceneObject&)> set) {
      deferred.push_back({path, at, std::move(set)});
    };
    ctx.loadTemplate = [this](const std::string& path, const std::string& at) {
      Template t;
      std::string error;
      std::filesystem::path file;
      // Problems of the reference itself belong to this file; problems inside the template
      // belong to the template's file.
      if (!loader.content_.Resolve(path, file, error)) throw LoadError(at, error);
      // Asked before loading, so the error points at the reference in this file. If a uses b and b
      // uses a, a is still marked as loading when b's reference is read.
      if (library.Loading(path))
        throw LoadError(at, "template content/" + path + " contains itself");
      if (!loader.LoadTemplate(path, library, t, error))
        throw FileError{error + " (used by " + fileName + " at " + at + ")"};
      return t;
    };
    ctx.loadAsset = [this](const std::string& path, const std::string& at, std::type_index kind,
                           const LoadContext::AssetLoad& load) {
      if (auto a = library.FindAsset(kind, path)) return a;
      std::filesystem::path file;
      std::string error;
      if (!loader.content_.Resolve(path, file, error)) throw LoadError(at, error);
      auto a = load(file.string(), path, error);
      if (!a) throw LoadError(at, "content/" + path + ": " + error);
      library.AddAsset(kind, path, a);
      return a;
    };
  }

  // Absent keys leave the node as it is, so an object made from a template keeps the template's
  // placement except where the file gives its own.
  static void ReadPlacement(const Json& j, const std::string& at, SceneObject& o) {
    Node& n = o.GetNode();
    if (j.contains("position")) {
      float f[3];
      ReadFloats(f, 3, j["position"], at + "/position", "[x, y, z]");
      n.SetLocalPosition({f[0], f[1], f[2]});
    }
    if (j.contains("euler")) {
      float f[3];
      ReadFloats(f, 3, j["euler"], at + "/euler", "[x, y, z] in degrees");
      n.SetLocalEuler({f[0], f[1], f[2]});
    }
    if (j.contains("scale")) {
      float f[3];
      ReadFloats(f, 3, j["scale"], at + "/scale", "[x, y, z]");
      n.SetLocalScale({f[0], f[1], f[2]});
    }
  }

  static void ReadHeader(const Json& j, const std::string& at, SceneObject& o) {
    if (j.contains("tag")) {
      Expect(j["tag"].is_string(), at + "/tag", "a text", j["tag"]);
      o.SetTag(j["tag"].get<std::string>());
    }
    if (j.contains("active")) {
      Expect(j["active"].is_boolean(), at + "/active", "true or false", j["active"]);
      o.SetActive(j["active"].get<bool>());
    }
    ReadPlacement(j, at, o);
  }

  // The behaviours listed are added to those the object already has; beside a "template" they
  // neither replace nor edit the template's own.
  void ReadBehaviours(const Json& j, const std::string& at, SceneObject& o) {
    Expect(j.is_array(), at, "a list of behaviours", j);
    for (size_t i = 0; i < j.size(); ++i) {
      const Json& b = j[i];
      std::string bat = at + "/" + std::to_string(i);
      Expect(b.is_object(), bat, "a behaviour object", b);
      CheckKeys(b, bat, {"type", "enabled", "fields"});
      if (!b.contains("type") || !b["type"].is_string())
        throw LoadError(bat, "a behaviour needs a \"type\" text");
      std::string typeName = b["type"].get<std::string>();
      const BehaviourType* type = loader.types_->Find(typeName);
      if (!type) throw LoadError(bat + "/type", "unknown behaviour type '" + typeName + "'");
      Behaviour& beh = AddBehaviourOfType(o, *type);
      // Noted before the fields are read, so a behaviour with no "fields" at all is still tested
      // for its required ones later.
      made.push_back({&beh, type, bat});
      if (b.contains("enabled")) {
        Expect(b["enabled"].is_boolean(), bat + "/enabled", "true or false", b["enabled"]);
        beh.SetEnabled(b["enabled"].get<bool>());
      }
      if (!b.contains("fields")) continue;
      const Json& fields = b["fields"];
      Expect(fields.is_object(), bat + "/fields", "an object of fields", fields);
      for (auto it = fields.begin(); it != fields.end(); ++it) {
        std::string fat = bat + "/fields/" + it.key();
        const FieldInfo* f = type->FindField(it.key());
        if (!f) throw LoadError(fat, "unknown field '" + it.key() + "' of " + typeName);
        if (!f->sceneSet)
          throw LoadError(fat,
                          "field '" + it.key() + "' of " + typeName + " is not set in a scene");
        // A reader may queue an object reference through ctx.deferObject, so such a field can
        // still be empty when read returns.
        f->read(beh, it.value(), fat, ctx);
        if (f->hasRange) CheckRange(*f, beh, fat);
      }
    }
  }

  // `at` is one buffer for the whole tree, grown and cut back around each child: a copy per level
  // would make the cost of a deep chain quadratic in its depth.
  SceneObject& ReadObject(const Json& j, std::string& at, SceneObject* parent) {
    Expect(j.is_object(), at, "an object", j);
    // Tested before anything is made, which also bounds this function's recursion. A parent
    // already at the limit can take no child.
    if (parent && DepthOf(*parent) >= kMaxObjectDepth)
      throw LoadError(at,
                      "objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels");
    CheckKeys(j, at,
              {"name", "tag", "active", "position", "euler", "scale", "behaviours", "children",
               "template"});
    SceneObject* o = nullptr;
    if (j.contains("template")) {
      Expect(j["template"].is_string(), at + "/template", "a template path", j["template"]);
      Template t = ctx.loadTemplate(j["template"].get<std::string>(), at + "/template");
      // The copy's whole height is counted before copying: under a parent at level 3, a template
      // two levels high reaches level 5.
      if ((parent ? DepthOf(*parent) : 0) + HeightOf(*t.root) > kMaxObjectDepth)
        throw LoadError(at + "/template", "with this template, objects nest deeper than " +
                                              std::to_string(kMaxObjectDepth) + " levels");
      o = &Instantiate(*t.root, target, parent);
      // Instantiate appends "(Clone)" to the name; the plain name is put back so that paths in the
      // file can use it. A "name" key replaces it below.
      o->SetName(t.root->Name());
    } else {
      if (!j.contains("name")) throw LoadError(at, "an object needs a \"name\"");
      o = &target.CreateObject("", parent);
    }
    if (j.contains("name")) {
      Expect(j["name"].is_string(), at + "/name", "a text", j["name"]);
      std::string name = j["name"].get<std::string>();
      // FindUnique splits paths at '/', so an object with one in its name could not be found by
      // path.
      if (name.empty() || name.find('/') != std::string::npos)
        throw LoadError(at + "/name", "an object name must be non-empty and hold no '/'");
      o->SetName(name);
    }
    ReadHeader(j, at, *o);
    if (j.contains("behaviours")) ReadBehaviours(j["behaviours"], at + "/behaviours", *o);
    if (j.contains("children")) {
      const Json& c = j["children"];
      Expect(c.is_array(), at + "/children", "a list of objects", c);
      const size_t mark = at.size();
      for (size_t i = 0; i < c.size(); ++i) {
        // Cuts off the previous child's part: /objects/2/children/0 goes back to /objects/2 before
        // it becomes /objects/2/children/1.
        at.resize(mark);
        at += "/children/" + std::to_string(i);
        ReadObject(c[i], at, o);
      }
      at.resize(mark);
    }
    return *o;
  }

  // Levels from the root down to `o`, which counts as 1.
  static int DepthOf(const SceneObject& o) {
    int depth = 0;
    for (const Node* n = &o.GetNode(); n; n = n->Parent())
      depth++;
    return depth;
  }

  // Levels in the tree under `root`, root included; walked without recursion.
  static int HeightOf(const SceneObject& root) {
    int height = 0;
    std::vector<std::pair<const Node*, int>> open{{&root.GetNode(), 1}};
    while (!open.empty()) {
      auto [n, d] = open.back();
      open.pop_back();
      height = std::max(height, d);
      for (const Node* c : n->Children())
        open.emplace_back(c, d + 1);
    }
    return height;
  }

  // The children of `parent` (nullptr: this file's roots) by name, built on first use: a level
  // holds thousands of references into one parent, and scanning its children for each made the
  // load grow with their square. nullptr for a name several children share.
  const std::unordered_map<std::string_view, SceneObject*>& ChildrenByName(const Node* parent) {
    auto [it, made] = byName.try_emplace(parent);
    auto& names = it->second;  // a lambda may not capture a structured binding in clang 14
    // Once built, a map is not refreshed: a child made or renamed after the first lookup would be
    // missed, so lookups must wait until the file's objects all exist.
    if (!made) return names;
    auto add = [&names](SceneObject& o) {
      auto [at, fresh] = names.try_emplace(o.Name(), &o);
      // The entry stays, holding nullptr, so that FindUnique can tell a repeated name from a
      // missing one. With two children named Lamp, "Lamp" is found but leads to no object; a third
      // changes nothing.
      if (!fresh) at->second = nullptr;
    };
    if (parent)
      for (Node* c : parent->Children())
        add(c->GetObject());
    else
      for (SceneObject* r : roots)
        add(*r);
    return names;
  }

  // Walks the path one name at a time: "Room/Door" looks for Room among this file's roots, then
  // for Door among Room's children. Each step must match exactly one object, or the load fails.
  SceneObject* FindUnique(const std::string& path, const std::string& at) {
    const Node* parent = nullptr;
    size_t start = 0;
    while (true) {
      size_t slash = path.find('/', start);
      std::string_view head = std::string_view(path).substr(
          start, slash == std::string::npos ? std::string::npos : slash - start);
      const auto& names = ChildrenByName(parent);
      auto found = names.find(head);
      if (found == names.end()) throw LoadError(at, "no object '" + path + "' in " + fileName);
      if (!found->second)
        throw LoadError(at, "object path '" + path + "' is ambiguous: several objects are named '" +
                                std::string(head) + "'");
      if (slash == std::string::npos) return found->second;
      parent = &found->second->GetNode();
      start = slash + 1;
    }
  }

  // The order of the passes matters: references are set, required fields are tested, behaviours
  // are validated, and prepare runs last, once these checks have passed for the whole file.
  void ResolveReferences() {
    for (auto& d : deferred) {
      if (d.path.empty()) throw LoadError(d.location, "empty object path");
      d.set(*FindUnique(d.path, d.location));
    }
    // A required field counts as unset when its writer gives null. Tested any earlier, a field
    // still waiting for its reference would look unset.
    for (const Made& m : made)
      for (const FieldInfo& f : m.type->fields)
        if (f.required && f.write(*m.behaviour).is_null())
          throw LoadError(m.location + "/fields",
                          m.type->name + " needs its field '" + f.name + "' set");
    for (const Made& m : made) {
      std::string field, reason;
      if (m.type->validate && !m.type->validate(*m.behaviour, field, reason))
        throw LoadError(m.location + "/fields" + (field.empty() ? "" : "/" + field), reason);
    }
    for (const Made& m : made)
      if (m.type->prepare) m.type->prepare(*m.behaviour);
  }
};

// Keeps only the address of types, so the registry must outlive the loader.
SceneLoader::SceneLoader(ContentRoot content, const TypeRegistry& types)
    : content_(std::move(content)), types_(&types) {}

static std::string Located(const std::string& file, const LoadError& e) {
  return file + ": at " + (e.Location().empty() ? "/" : e.Location()) + ": " + e.what();
}

bool SceneLoader::LoadScene(const std::filesystem::path& file, Scene& scene,
                            TemplateLibrary& library, std::string& error) const {
  Json doc;
  if (!ReadJsonFile(file, doc, error)) return false;
  return LoadSceneJson(doc, file.string(), scene, library, error);
}

bool SceneLoader::LoadSceneJson(const Json& doc, const std::string& displayName, Scene& scene,
                                TemplateLibrary& library, std::string& error) const {
  // Another kind of document is played as the scene its kind's assembler makes of it; everything
  // after that is an ordinary scene load, and its errors still name the document's file.
  if (const std::string* kind = KindOf(doc)) {
    auto known = std::find_if(kinds_.begin(), kinds_.end(),
                              [kind](const DocumentKind& k) { return k.kind == *kind; });
    // The scene has not been touched yet, so failures in this block before the recursive call
    // leave it as it was; later ones unload it.
    if (known == kinds_.end()) {
      error = displayName + ": a " + *kind + " file, but this program has no way to play one";
      return false;
    }
    Json assembled;
    if (!known->assemble(doc, displayName, content_, assembled, error)) return false;
    // Another round could go on for ever.
    if (const std::string* again = KindOf(assembled)) {
      error = displayName + ": the " + *kind + " assembler gave back a " + *again + ", not a scene";
      return false;
    }
    return LoadSceneJson(assembled, displayName, scene, library, error);
  }
  // Taken before the first object is made. A successful load returns without releasing it here.
  scene.HoldMoments();
  FileRead read(*this, library, displayName, scene);
  try {
    Expect(doc.is_object(), "", "a scene object {\"objects\": [...]}", doc);
    CheckKeys(doc, "", {"format", "objects"});
    if (doc.contains("format") && doc["format"] != 1)
      throw LoadError("/format",
                      "unsupported format " + JsonPreview(doc["format"]) + " (this game reads 1)");
    if (!doc.contains("objects")) throw LoadError("", "a scene needs \"objects\"");
    const Json& objects = doc["objects"];
    Expect(objects.is_array(), "/objects", "a list of objects", objects);
    for (size_t i = 0; i < objects.size(); ++i) {
      std::string at = "/objects/" + std::to_string(i);
      read.roots.push_back(&read.ReadObject(objects[i], at, nullptr));
    }
    read.ResolveReferences();
    return true;
  } catch (const LoadError& e) {
    error = Located(displayName, e);
  } catch (const FileError& e) {
    error = e.message;
  }
  scene.Unload();
  return false;
}

bool SceneLoader::LoadTemplate(const std::string& path, TemplateLibrary& library, Template& out,
                               std::string& error) const {
  if (SceneObject* root = library.Find(path)) {
    out = {root, path};
    return true;
  }
  std::filesystem::path file;
  if (!content_.Resolve(path, file, error)) return false;
  if (library.Loading(path)) {
    error = "template content/" + path + " contains itself";
    return false;
  }
  Json doc;
  if (!ReadJsonFile(file, doc, error)) return false;
  std::string name = "content/" + path;
  // Set before the object is read, so a reference back to this template, direct or through others,
  // is caught instead of recursing without end. Success and both handled failures clear it again.
  library.SetLoading(path, true);
  FileRead read(*this, library, name, library.Store());
  try {
    Expect(doc.is_object(), "", "a template {\"object\": {...}}", doc);
    CheckKeys(doc, "", {"format", "object"});
    if (!doc.contains("object")) throw LoadError("", "a template needs \"object\"");
    std::string at = "/object";
    SceneObject& root = read.ReadObject(doc["object"], at, nullptr);
    read.roots.push_back(&root);
    read.ResolveReferences();
    library.SetLoading(path, false);
    // Added only after its references resolve and its behaviours pass, so Find does not hand out a
    // half-read template.
    library.Add(path, &root);
    out = {&root, path};
    return true;
  } catch (const LoadError& e) {
    error = Located(name, e);
  } catch (const FileError& e) {
    error = e.message;
  }
  library.SetLoading(path, false);
  // What this template made stays unreachable in the store; the failed load discards the
  // library with it.
  return false;
}

namespace {

// The original's tree is listed before anything is made, so a copy placed inside its own
// original does not walk into itself.
void ListTree(const SceneObject& o, int parent,
              std::vector<std::pair<const SceneObject*, int>>& out) {
  // An object is listed before its children, so a parent's index is smaller than theirs. A root
  // with two childless children gives the parent indices -1, 0, 0.
  const int self = static_cast<int>(out.size());
  out.emplace_back(&o, parent);
  for (Node* c : o.GetNode().Children())
    ListTree(c->GetObject(), self, out);
}

// A behaviour copied, with the type its fields are copied by.
struct CopiedBehaviour {
  const Behaviour* source;
  Behaviour* copy;
  const BehaviourType* type;
};

// The copies are made with the target scene's types: the original may sit in a store of its own.
SceneObject& CopyTree(const SceneObject& original, Scene& scene, SceneObject* parent, CopyMap& map,
                      std::vector<CopiedBehaviour>& copied) {
  const TypeRegistry* types = scene.Types();
  std::vector<std::pair<const SceneObject*, int>> sources;
  ListTree(original, -1, sources);
  std::vector<SceneObject*> made;
  made.reserve(sources.size());
  for (const auto& [src, parentIndex] : sources) {
    // The parent's copy already exists, as parents come first in the list; -1 marks the root,
    // which goes under the caller's parent.
    SceneObject& o = scene.CreateObject(src->Name(), parentIndex < 0 ? parent : made[parentIndex]);
    made.push_back(&o);
    o.SetTag(src->Tag());
    o.SetActive(src->ActiveSelf());
    const Node& sn = src->GetNode();
    o.GetNode().SetLocalPosition(sn.LocalPosition());
    o.GetNode().SetLocalRotation(sn.LocalRotation());
    o.GetNode().SetLocalScale(sn.LocalScale());
    // Recorded under the original's handle, so that copying a field can look up the copy of what
    // it refers to.
    map.objects[CopyMap::Key(src->GetHandle())] = &o;
    for (const auto& b : src->Behaviours()) {
      const BehaviourType* type = types ? types->Find(b->TypeName()) : nullptr;
      // Also reached when the scene has no registry. A logic_error is not a LoadError, so the
      // catches in LoadSceneJson and LoadTemplate let it through.
      if (!type)
        throw std::logic_error("cannot copy behaviour of unregistered type " +
                               std::string(b->TypeName()));
      Behaviour& nb = AddBehaviourOfType(o, *type);
      nb.SetEnabled(b->Enabled());
      map.behaviours[CopyMap::Key(b->GetHandle())] = &nb;
      copied.push_back({b.get(), &nb, type});
    }
  }
  return *made.front();
}

}  // namespace

SceneObject& Instantiate(const SceneObject& original, Scene& scene, SceneObject* parent) {
  scene.HoldMoments();
  CopyMap map;
  std::vector<CopiedBehaviour> copied;
  SceneObject& root = CopyTree(original, scene, parent, map, copied);
  root.SetName(original.Name() + "(Clone)");
  // Starts only when the whole tree is made and the map is complete, so a field may refer to
  // something later in the tree. When prepare runs for a behaviour its own fields are copied, but
  // those of behaviours further down the list are not yet.
  for (const CopiedBehaviour& c : copied) {
    for (const FieldInfo& f : c.type->fields)
      f.copy(*c.copy, *c.source, map);
    if (c.type->prepare) c.type->prepare(*c.copy);
  }
  scene.ReleaseMoments(&root);
  return root;
}

SceneObject& Instantiate(const SceneObject& original, Scene& scene, Vec3 position, Quat rotation,
                         SceneObject* parent) {
  // An outer hold around the inner Instantiate, which takes and releases one itself. It spans the
  // pose change, so its release comes only once the root stands where the caller wants it.
  scene.HoldMoments();
  SceneObject& root = Instantiate(original, scene, parent);
  root.GetNode().SetPositionAndRotation(position, rotation);
  scene.ReleaseMoments(&root);
  return root;
}

}  // namespace platform
