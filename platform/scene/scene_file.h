#pragma once
// Scene and template files (docs/scene-format.md). A file is read whole or not at all: any
// error leaves the target scene empty and names the file, the JSON location and the reason.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/scene.h"
#include "platform/io/json_fwd.h"
#include "platform/math/quat.h"
#include "platform/math/vec3.h"
#include "platform/scene/content_path.h"
#include "platform/scene/template.h"

namespace platform {

class TypeRegistry;

// The templates and assets a scene uses, kept for the scene's life. Template trees live in a
// scene of their own whose moments are never released: they are never created or run. Its
// handles come from `handles` (the host's, so that copies into the host's scenes map their
// references by handle without mistaking one table's object for another's), or from a table of
// its own.
class TemplateLibrary {
 public:
  explicit TemplateLibrary(SharedHandleTable handles = {});
  Scene& Store() { return *store_; }
  SceneObject* Find(const std::string& path) const;
  void Add(const std::string& path, SceneObject* root) { templates_[path] = root; }
  std::shared_ptr<const void> FindAsset(std::type_index kind, const std::string& path) const;
  void AddAsset(std::type_index kind, const std::string& path, std::shared_ptr<const void> a) {
    assets_[{kind, path}] = std::move(a);
  }
  bool Loading(const std::string& path) const { return loading_.count(path) != 0; }
  void SetLoading(const std::string& path, bool on) {
    if (on)
      loading_[path] = true;
    else
      loading_.erase(path);
  }

 private:
  std::unique_ptr<Scene> store_;
  std::map<std::string, SceneObject*> templates_;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> assets_;
  std::map<std::string, bool> loading_;
};

// A scene or template file is read whole into memory; the game's largest is far below this.
inline constexpr size_t kMaxSceneFileBytes = size_t{16} << 20;
// How deep objects may nest through "children" and templates; deeper is refused where it starts.
inline constexpr int kMaxObjectDepth = 64;

// A kind of file the loader plays besides scenes, told by its "kind" text (a scene has none).
// `assemble` makes the scene document that plays such a document, reading what else it needs
// from `content`; its errors name `displayName`.
struct DocumentKind {
  std::string kind;
  std::function<bool(const Json& doc, const std::string& displayName, const ContentRoot& content,
                     Json& scene, std::string& error)>
      assemble;
};

class SceneLoader {
 public:
  // A scene it reads knows `types` from then on, for the copies made in it and its state dump.
  SceneLoader(ContentRoot content, const TypeRegistry& types);

  // Reads a scene file into an empty scene, with its moments held (the caller releases them).
  bool LoadScene(const std::filesystem::path& file, Scene& scene, TemplateLibrary& library,
                 std::string& error) const;
  // The same from JSON already in memory; `displayName` names it in errors.
  bool LoadSceneJson(const Json& doc, const std::string& displayName, Scene& scene,
                     TemplateLibrary& library, std::string& error) const;
  // A template by content path, loaded once per library.
  bool LoadTemplate(const std::string& path, TemplateLibrary& library, Template& out,
                    std::string& error) const;

  const ContentRoot& Content() const { return content_; }
  // Registered by the program at start-up; a document of a kind not registered is refused.
  void AddDocumentKind(DocumentKind kind) { kinds_.push_back(std::move(kind)); }

 private:
  struct FileRead;
  ContentRoot content_;
  const TypeRegistry* types_;
  std::vector<DocumentKind> kinds_;
};

// Copies an object tree (a template's or a live object's) into a scene. The copy's root is named
// after the original followed by "(Clone)"; references inside the copied tree point at the
// copies; the copied behaviours are made with the target scene's types. Without a pose the local
// placement is kept under the new parent.
SceneObject& Instantiate(const SceneObject& original, Scene& scene, SceneObject* parent = nullptr);
SceneObject& Instantiate(const SceneObject& original, Scene& scene, Vec3 position, Quat rotation,
                         SceneObject* parent = nullptr);

}  // namespace platform
