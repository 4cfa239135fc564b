/*
 * Keeps a material's properties in maps keyed by property id, and turns them from and into JSON.
 * Load reads a file, parses its text and hands the document to Parse, which fills the material
 * through the same setters that other code uses. A texture property lives in two maps, one for
 * content paths and one for render textures, and the two setters keep at most one of them filled
 * for an id. Getters fall back to a neutral value when the id was never set.
 */
#include "platform/render/material.h"

#include <algorithm>
#include <map>

#include "platform/compute/compute_codecs.h"
#include "platform/compute/render_texture.h"
#include "platform/io/atomic_file.h"
#include "platform/io/json_util.h"
#include "platform/scene/json_read.h"
#include "platform/scene/scene_file.h"

namespace platform {

// The name is looked up once, on the first call, and the id is kept in a static, so later calls
// skip the lookup.
int32_t Material::MainColorId() {
  static const int32_t id = PropertyToId("_Color");
  return id;
}

int32_t Material::HighColorId() {
  static const int32_t id = PropertyToId("_HColor");
  return id;
}
int32_t Material::ShadowColorId() {
  static const int32_t id = PropertyToId("_SColor");
  return id;
}

// A colour never set reads the same as one set to the default value; HasColor tells them apart.
ColorRGBA Material::GetColor(int32_t id) const {
  const ColorRGBA* c = colors_.Find(id);
  return c ? *c : ColorRGBA{};
}
bool Material::HasColor(int32_t id) const {
  return colors_.Find(id) != nullptr;
}

float Material::GetFloat(int32_t id) const {
  const float* f = floats_.Find(id);
  return f ? *f : 0.0f;
}
bool Material::HasFloat(int32_t id) const {
  return floats_.Find(id) != nullptr;
}

void Material::SetTexture(int32_t id, std::string texture) {
  textures_.Put(id, std::move(texture));
  // Entries cannot be removed from the map, so an existing render texture is overwritten with
  // null, which also gives up this material's share of it. An id that never had one gets no entry.
  if (renderTextures_.Find(id)) renderTextures_.Put(id, nullptr);
}

void Material::SetRenderTexture(int32_t id, std::shared_ptr<RenderTexture> texture) {
  // The path is blanked rather than removed, so GetTexture gives "" while the render texture is in
  // place.
  if (textures_.Find(id)) textures_.Put(id, std::string());
  renderTextures_.Put(id, std::move(texture));
}

RenderTexture* Material::GetRenderTexture(int32_t id) const {
  const auto* t = renderTextures_.Find(id);
  return t ? t->get() : nullptr;
}

// Returns a reference to the stored pointer, so no reference count changes. Copy it to keep the
// texture past a later set on this material.
const std::shared_ptr<RenderTexture>& Material::RenderTextureRef(int32_t id) const {
  static const std::shared_ptr<RenderTexture> none;
  const auto* t = renderTextures_.Find(id);
  return t ? *t : none;
}
const std::string& Material::GetTexture(int32_t id) const {
  static const std::string none;
  const std::string* t = textures_.Find(id);
  return t ? *t : none;
}

Json Material::Dump() const {
  // Sorted by name, so the dump does not depend on the order properties were first set.
  std::map<std::string, Json> colors, floats, textures;
  colors_.ForEach([&](int32_t id, ColorRGBA v) { colors[PropertyName(id)] = JsonColor(v); });
  floats_.ForEach([&](int32_t id, float v) { floats[PropertyName(id)] = JsonFloat(v); });
  textures_.ForEach([&](int32_t id, const std::string& v) { textures[PropertyName(id)] = v; });
  // Runs after the paths, because a property holding a render texture may still have a blank path
  // entry, which this overwrites. Null entries are skipped so that a path set later stays in the
  // dump.
  renderTextures_.ForEach([&](int32_t id, const std::shared_ptr<RenderTexture>& v) {
    RenderTexture* texture = v.get();
    if (texture) textures[PropertyName(id)] = FieldCodec<RenderTexture*>::Ops().Write(&texture);
  });
  Json j = Json::object();
  j["path"] = path;
  j["shader"] = shader;
  j["colors"] = Json(colors);
  j["floats"] = Json(floats);
  j["textures"] = Json(textures);
  return j;
}

// Stops at the first problem, and whatever was read before it stays in `out`, so a caller should
// discard the material on failure, as Load does. Each key is optional; an empty object parses and
// changes nothing.
bool Material::Parse(const Json& doc, Material& out, std::string& error) {
  try {
    if (!doc.is_object()) throw LoadError("", "expected an object, found " + JsonPreview(doc));
    for (auto it = doc.begin(); it != doc.end(); ++it) {
      const std::string& key = it.key();
      const std::string at = "/" + key;
      const Json& v = it.value();
      if (key == "shader") {
        Expect(v.is_string(), at, "a shader name", v);
        out.shader = v.get<std::string>();
      } else if (key == "colors" || key == "floats" || key == "textures") {
        Expect(v.is_object(), at, "an object of properties by name", v);
        for (auto p = v.begin(); p != v.end(); ++p) {
          const std::string pat = at + "/" + p.key();
          if (key == "colors") {
            out.SetColor(p.key(), ReadColor(p.value(), pat));
          } else if (key == "floats") {
            float f = 0;
            Expect(JsonToFloat(p.value(), f), pat, "a number within the float range", p.value());
            out.SetFloat(p.key(), f);
          } else {
            Expect(p.value().is_string(), pat, "a texture's content path", p.value());
            out.SetTexture(p.key(), p.value().get<std::string>());
          }
        }
      } else {
        // Unknown keys are errors, so a misspelt "color" fails the load instead of being dropped
        // silently.
        throw LoadError(at, "unknown key '" + key + "'");
      }
    }
  } catch (const LoadError& e) {
    // A bad value for _Blend is reported as "at /floats/_Blend: " and the reason; an empty
    // location, used for the document itself, is shown as "/".
    error = "at " + (e.Location().empty() ? std::string("/") : e.Location()) + ": " + e.what();
    return false;
  }
  return true;
}

std::shared_ptr<const Material> Material::Load(const std::string& file,
                                               const std::string& contentPath, std::string& error) {
  const ReadResult read = ReadWholeFile(file, kMaxSceneFileBytes);
  if (!read.ok) {
    error = read.reason;
    return nullptr;
  }
  Json doc;
  if (!ParseJson(read.bytes, doc, error)) {
    error = "not valid JSON: " + error;
    return nullptr;
  }
  auto m = std::make_shared<Material>();
  // Set here because Parse takes no "path" key: the path comes from the caller, not from the
  // file's text.
  m->path = contentPath;
  if (!Parse(doc, *m, error)) return nullptr;
  return m;
}

}  // namespace platform
