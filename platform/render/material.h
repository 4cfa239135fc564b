#pragma once
// A material: the shader it draws with and its colour, float and texture properties, by name or
// by property id. Materials are files under content/ (materials/*.json), read once per scene
// load: every renderer and behaviour of the scene that names the same file holds the same
// material, so a change to it shows on all of them (a shared material). A renderer's own copy of
// one of its slots (Renderer::OwnMaterial) is a separate material that only that renderer draws.
//
//   {"shader": "Toon", "colors": {"_Color": "#6fbf4a", "_HColor": "#b8f07a"},
//    "floats": {"_Blend": 0}, "textures": {"_MainTex": "textures/road.png"}}
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/json_util.h"
#include "platform/math/color.h"
#include "platform/render/shader.h"
#include "platform/scene/fields.h"

namespace host {

class Material {
 public:
  static constexpr const char* kAssetKind = "material path";
  // Room for the properties a toon material carries, so setting a new one rarely allocates.
  static constexpr size_t kReserved = 12;

  Material();
  Material(const Material& other);
  Material& operator=(const Material& other) = default;

  // The content path it was read from; a renderer's own copy keeps its source's path.
  std::string path;
  std::string shader;

  void SetColor(int32_t id, ColorRGBA value);
  void SetColor(std::string_view name, ColorRGBA value) { SetColor(PropertyToId(name), value); }
  // Black with zero alpha for a colour never set.
  ColorRGBA GetColor(int32_t id) const;
  ColorRGBA GetColor(std::string_view name) const { return GetColor(PropertyToId(name)); }
  bool HasColor(int32_t id) const;
  // The main colour ("_Color").
  void SetMainColor(ColorRGBA value) { SetColor(MainColorId(), value); }
  ColorRGBA MainColor() const { return GetColor(MainColorId()); }
  static int32_t MainColorId();

  void SetFloat(int32_t id, float value);
  void SetFloat(std::string_view name, float value) { SetFloat(PropertyToId(name), value); }
  float GetFloat(int32_t id) const;  // 0 for a float never set
  float GetFloat(std::string_view name) const { return GetFloat(PropertyToId(name)); }
  bool HasFloat(int32_t id) const;

  // Textures by content path ("" for none).
  void SetTexture(int32_t id, std::string texture);
  void SetTexture(std::string_view name, std::string texture) {
    SetTexture(PropertyToId(name), std::move(texture));
  }
  const std::string& GetTexture(int32_t id) const;
  const std::string& GetTexture(std::string_view name) const {
    return GetTexture(PropertyToId(name));
  }

  // Its path, shader and properties, sorted by name (the state dump's form).
  Json Dump() const;

  // Reads a material file; false with the JSON location and reason in `error`.
  static bool Parse(const Json& doc, Material& out, std::string& error);
  static std::shared_ptr<const Material> Load(const std::string& file,
                                              const std::string& contentPath, std::string& error);

 private:
  template <class V>
  struct Entry {
    int32_t id;
    V value;
  };
  std::vector<Entry<ColorRGBA>> colors_;
  std::vector<Entry<float>> floats_;
  std::vector<Entry<std::string>> textures_;
};

// A shared material field: the content path of a material file, or null. The field holds the
// scene's one material of that file, which the game may change (a shared material is meant to
// be changed for everyone that draws it). The state dump writes the material's current values.
template <>
struct FieldCodec<Material*> {
  static constexpr const char* kKind = Material::kAssetKind;
  static void Read(Material*& v, const Json& j, const std::string& at, LoadContext& ctx);
  static Json Write(Material* const& v) { return v ? v->Dump() : Json(nullptr); }
  static void Copy(Material*& d, Material* const& s, const CopyMap&) { d = s; }
};

}  // namespace host
