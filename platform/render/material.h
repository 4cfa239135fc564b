#pragma once
// A material: the shader it draws with and its colour, float and texture properties, by name or
// by property id. Materials are files under content/ (materials/*.json), read once per scene
// load: every renderer and behaviour of the scene that names the same file holds the same
// material, so a change to it shows on all of them (a shared material). A renderer's own copy of
// one of its slots (Renderer::OwnMaterial) is a separate material that only that renderer draws.
//
//   {"shader": "Toon", "colors": {"_Color": "#6fbf4a", "_HColor": "#b8f07a"},
//    "floats": {"_Blend": 0}, "textures": {"_MainTex": "textures/road.png"}}
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/io/json_fwd.h"
#include "platform/math/color.h"
#include "platform/render/serial.h"
#include "platform/render/shader.h"

namespace platform {

class RenderTexture;

// Properties of one kind by id: the first few inline, in the material itself, so writing a
// toon material's colours touches one block of memory; more go to an overflow list.
template <class V, size_t N>
class PropertyMap {
 public:
  V* Find(int32_t id) {
    for (uint32_t i = 0; i < count_; ++i)
      if (ids_[i] == id) return &values_[i];
    for (auto& e : more_)
      if (e.first == id) return &e.second;
    return nullptr;
  }
  const V* Find(int32_t id) const { return const_cast<PropertyMap*>(this)->Find(id); }
  void Put(int32_t id, V value) {
    if (V* v = Find(id)) {
      *v = std::move(value);
    } else if (count_ < N) {
      ids_[count_] = id;
      values_[count_++] = std::move(value);
    } else {
      more_.emplace_back(id, std::move(value));
    }
  }
  template <class F>
  void ForEach(F&& f) const {
    for (uint32_t i = 0; i < count_; ++i)
      f(ids_[i], values_[i]);
    for (const auto& e : more_)
      f(e.first, e.second);
  }

 private:
  uint32_t count_ = 0;
  std::array<int32_t, N> ids_{};
  std::array<V, N> values_{};
  std::vector<std::pair<int32_t, V>> more_;
};

class Material {
 public:
  static constexpr const char* kAssetKind = "material path";
  // Properties of each kind kept inline; a toon material carries fewer.
  static constexpr size_t kInline = 8;

  // The content path it was read from; a renderer's own copy keeps its source's path.
  std::string path;
  std::string shader;

  void SetColor(int32_t id, ColorRGBA value) { colors_.Put(id, value); }
  void SetColor(std::string_view name, ColorRGBA value) { SetColor(PropertyToId(name), value); }
  // Black with zero alpha for a colour never set.
  ColorRGBA GetColor(int32_t id) const;
  ColorRGBA GetColor(std::string_view name) const { return GetColor(PropertyToId(name)); }
  bool HasColor(int32_t id) const;
  // The main colour ("_Color").
  void SetMainColor(ColorRGBA value) { SetColor(MainColorId(), value); }
  ColorRGBA MainColor() const { return GetColor(MainColorId()); }
  static int32_t MainColorId();
  // The toon shaders' highlight ("_HColor") and shadow ("_SColor") colours.
  static int32_t HighColorId();
  static int32_t ShadowColorId();

  void SetFloat(int32_t id, float value) { floats_.Put(id, value); }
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
  // A render texture under a texture property (platform/compute), shared with whoever else
  // holds it; it replaces the property's content path, as a path set later replaces it.
  void SetRenderTexture(int32_t id, std::shared_ptr<RenderTexture> texture);
  // nullptr when the property holds none (a content path, or nothing).
  RenderTexture* GetRenderTexture(int32_t id) const;
  const std::shared_ptr<RenderTexture>& RenderTextureRef(int32_t id) const;

  // Creation order (a copy is newer than its source): what draws are sorted by.
  uint64_t SortKey() const { return serial_.Value(); }

  // Its path, shader and properties, sorted by name (the state dump's form).
  Json Dump() const;

  // Reads a material file; false with the JSON location and reason in `error`.
  static bool Parse(const Json& doc, Material& out, std::string& error);
  static std::shared_ptr<const Material> Load(const std::string& file,
                                              const std::string& contentPath, std::string& error);

 private:
  PropertyMap<ColorRGBA, kInline> colors_;
  PropertyMap<float, kInline> floats_;
  PropertyMap<std::string, 2> textures_;
  PropertyMap<std::shared_ptr<RenderTexture>, 2> renderTextures_;
  Serial serial_;
};

}  // namespace platform
