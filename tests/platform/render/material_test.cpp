#include <gtest/gtest.h>

#include <string>

#include "platform/core/scene.h"
#include "platform/io/json_util.h"
#include "platform/render/material.h"
#include "platform/render/register.h"
#include "platform/render/renderer.h"
#include "platform/render/shader.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/type_registry.h"
#include "support/temp_dir.h"

namespace {

using platform::ColorRGBA;
using platform::Json;
using platform::Material;

TEST(PropertyIds, OneIdPerNameForTheProcess) {
  const int32_t a = platform::PropertyToId("_TestColorA");
  const int32_t b = platform::PropertyToId("_TestColorB");
  EXPECT_NE(a, b);
  EXPECT_EQ(platform::PropertyToId("_TestColorA"), a);
  EXPECT_EQ(platform::PropertyName(a), "_TestColorA");
  EXPECT_EQ(platform::PropertyName(-1), "");
}

TEST(MaterialProperties, ByNameAndByIdAreTheSameProperty) {
  Material m;
  const int32_t h = platform::PropertyToId("_HColor");
  m.SetColor("_HColor", {0.1f, 0.2f, 0.3f, 1});
  EXPECT_EQ(m.GetColor(h), (ColorRGBA{0.1f, 0.2f, 0.3f, 1}));
  m.SetColor(h, {1, 0, 0, 1});
  EXPECT_EQ(m.GetColor("_HColor"), (ColorRGBA{1, 0, 0, 1})) << "set again, not added twice";
  EXPECT_FALSE(m.HasColor(platform::PropertyToId("_SColor")));
  EXPECT_EQ(m.GetColor("_SColor"), ColorRGBA{});
  m.SetMainColor({0, 1, 0, 1});
  EXPECT_EQ(m.GetColor("_Color"), (ColorRGBA{0, 1, 0, 1}));
  m.SetFloat("_Blend", 0.35f);
  EXPECT_FLOAT_EQ(m.GetFloat(platform::PropertyToId("_Blend")), 0.35f);
  EXPECT_EQ(m.GetFloat("_Unset"), 0);
  m.SetTexture("_MainTex", "textures/road.png");
  EXPECT_EQ(m.GetTexture("_MainTex"), "textures/road.png");
  EXPECT_EQ(m.GetTexture("_Other"), "");
  // A colour and a float of the same name are different properties.
  m.SetFloat("_HColor", 2);
  EXPECT_EQ(m.GetColor("_HColor"), (ColorRGBA{1, 0, 0, 1}));
}

TEST(MaterialProperties, TheDumpIsSortedByNameWhateverTheOrderOfSetting) {
  Material a, b;
  a.SetColor("_Zeta", {1, 1, 1, 1});
  a.SetColor("_Alpha", {0, 0, 0, 1});
  b.SetColor("_Alpha", {0, 0, 0, 1});
  b.SetColor("_Zeta", {1, 1, 1, 1});
  EXPECT_EQ(a.Dump().dump(), b.Dump().dump());
  EXPECT_EQ(a.Dump()["colors"].begin().key(), "_Alpha");
}

TEST(MaterialFiles, BadFilesNameTheLocationAndTheReason) {
  struct Case {
    const char* text;
    const char* where;
  };
  const Case cases[] = {
      {R"({"shader": 3})", "at /shader"},
      {R"({"colors": {"_Color": "#12"}})", "at /colors/_Color"},
      {R"({"floats": {"_Blend": "high"}})", "at /floats/_Blend"},
      {R"({"textures": {"_MainTex": 4}})", "at /textures/_MainTex"},
      {R"({"colour": {}})", "unknown key 'colour'"},
      {R"([1, 2])", "expected an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Json doc = Json::parse(c.text);
    Material m;
    std::string error;
    EXPECT_FALSE(Material::Parse(doc, m, error));
    EXPECT_NE(error.find(c.where), std::string::npos) << error;
  }
  Material m;
  std::string error;
  ASSERT_TRUE(Material::Parse(
      Json::parse(
          R"({"shader": "Toon", "colors": {"_Color": [0.5, 0.5, 0.5]}, "floats": {"_Blend": 1}})"),
      m, error))
      << error;
  EXPECT_EQ(m.shader, "Toon");
  EXPECT_EQ(m.GetColor("_Color"), (ColorRGBA{0.5f, 0.5f, 0.5f, 1}));
}

// Renderers naming the same file hold the same material, in the scene and in its templates; a
// bad material file refuses the scene with the file and the location.
class MaterialScenes : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RegisterRenderBehaviours(types_);
    dir_.Write("content/materials/Leaf.json",
               R"({"shader": "Toon", "colors": {"_Color": "#00ff00"}})");
    dir_.Write("content/templates/Bush.json",
               R"({"object": {"name": "Bush", "behaviours": [{"type": "MeshRenderer",
                   "fields": {"materials": ["materials/Leaf.json"]}}]}})");
  }
  bool Load(const std::string& scene, platform::Scene& out, platform::TemplateLibrary& lib,
            std::string& error) {
    dir_.Write("content/scenes/S.json", scene);
    platform::SceneLoader loader{platform::ContentRoot(dir_ / "content"), types_};
    return loader.LoadScene(dir_ / "content/scenes/S.json", out, lib, error);
  }
  testsupport::TempDir dir_{"material-test"};
  platform::TypeRegistry types_;
};

TEST_F(MaterialScenes, OneFileIsOneSharedMaterialPerScene) {
  platform::Scene scene;
  platform::TemplateLibrary lib;
  std::string error;
  ASSERT_TRUE(Load(R"({"objects": [
      {"name": "A", "behaviours": [{"type": "MeshRenderer", "fields": {"materials": ["materials/Leaf.json"]}}]},
      {"name": "B", "template": "templates/Bush.json"}]})",
                   scene, lib, error))
      << error;
  scene.ReleaseMoments();
  auto* a = scene.FindObject("A")->GetBehaviour<platform::Renderer>();
  auto* b = scene.FindObject("B")->GetBehaviour<platform::Renderer>();
  ASSERT_NE(a->SharedMaterial(0), nullptr);
  EXPECT_EQ(a->SharedMaterial(0), b->SharedMaterial(0));
  a->SharedMaterial(0)->SetMainColor({1, 0, 0, 1});
  EXPECT_EQ(b->DrawnMaterial(0)->MainColor(), (ColorRGBA{1, 0, 0, 1}));
  // Another scene load reads the file afresh.
  platform::Scene again;
  platform::TemplateLibrary lib2;
  ASSERT_TRUE(Load(R"({"objects": [{"name": "A", "behaviours": [{"type": "MeshRenderer",
      "fields": {"materials": ["materials/Leaf.json"]}}]}]})",
                   again, lib2, error));
  EXPECT_EQ(
      again.FindObject("A")->GetBehaviour<platform::Renderer>()->SharedMaterial(0)->MainColor(),
      (ColorRGBA{0, 1, 0, 1}));
}

TEST_F(MaterialScenes, ABadMaterialFileRefusesTheScene) {
  dir_.Write("content/materials/Bad.json", R"({"colors": {"_Color": "green"}})");
  for (const char* path : {"materials/Bad.json", "materials/Missing.json"}) {
    SCOPED_TRACE(path);
    platform::Scene scene;
    platform::TemplateLibrary lib;
    std::string error;
    EXPECT_FALSE(Load(std::string(R"({"objects": [{"name": "A", "behaviours": [{"type":
        "MeshRenderer", "fields": {"materials": [")") +
                          path + R"("]}}]}]})",
                      scene, lib, error));
    EXPECT_NE(error.find("/fields/materials/0"), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

}  // namespace

namespace {

TEST(ShaderGlobalsTest, FloatsByNameOrIdAndKeywordsOnceEach) {
  platform::ShaderGlobals g;
  EXPECT_FALSE(g.HasFloat(platform::PropertyToId("_WindStrength")));
  EXPECT_EQ(g.GetFloat("_WindStrength"), 0);
  g.SetFloat("_WindStrength", 0.4f);
  g.SetFloat(platform::PropertyToId("_WindStrength"), 0.6f);
  EXPECT_EQ(g.GetFloat("_WindStrength"), 0.6f) << "one value per name";
  EXPECT_TRUE(g.HasFloat(platform::PropertyToId("_WindStrength")));
  g.EnableKeyword("DEBUG_GRASS");
  g.EnableKeyword("DEBUG_GRASS");
  EXPECT_TRUE(g.IsKeywordEnabled("DEBUG_GRASS"));
  EXPECT_FALSE(g.IsKeywordEnabled("OTHER"));
  g.DisableKeyword("DEBUG_GRASS");
  EXPECT_FALSE(g.IsKeywordEnabled("DEBUG_GRASS")) << "switched on twice, off once: off";
}

}  // namespace
