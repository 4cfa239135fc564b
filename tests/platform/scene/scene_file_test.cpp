#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/ref.h"
#include "platform/core/scene.h"
#include "platform/io/json_util.h"
#include "platform/scene/call_binding.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/type_registry.h"
#include "platform/ui/widgets.h"
#include "support/temp_dir.h"

namespace {

using platform::Json;

int g_created = 0;

enum class Mood { kBad = 0, kGood = 3 };

// An entry of a list the scene fills.
struct Pairing {
  static void DescribeRecord(platform::RecordBuilder<Pairing>& r) {
    r.Field("id", &Pairing::id);
    r.Field("with", &Pairing::with);
  }
  int32_t id = -1;
  platform::ObjectRef with;
};

}  // namespace

template <>
struct platform::EnumNames<Mood> {
  static constexpr std::pair<Mood, const char*> kNames[] = {{Mood::kBad, "BAD"},
                                                            {Mood::kGood, "GOOD"}};
};

namespace {

class Probe : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Probe";
  static void Describe(platform::TypeBuilder<Probe>& t) {
    t.Field("count", &Probe::count);
    t.Field("speed", &Probe::speed);
    t.Field("flag", &Probe::flag);
    t.Field("label", &Probe::label);
    t.Field("offset", &Probe::offset);
    t.Field("tint", &Probe::tint);
    t.Field("target", &Probe::target);
    t.Field("friendProbe", &Probe::friendProbe);
    t.Field("spawn", &Probe::spawn);
    t.Field("clip", &Probe::clip);
    t.Field("list", &Probe::list);
    t.Field("objects", &Probe::objects);
    t.Field("mood", &Probe::mood);
    t.Field("pairings", &Probe::pairings);
    t.State("hits", &Probe::hits);
    t.State("facing", &Probe::facing);
    t.Operation("Poke", &Probe::Poke);
  }
  void OnCreate() override { ++g_created; }
  void Poke() { ++hits; }

  int32_t count = 0;
  float speed = 0;
  bool flag = false;
  std::string label;
  platform::Vec3 offset;
  platform::ColorRGBA tint;
  platform::ObjectRef target;
  platform::Ref<Probe> friendProbe;
  platform::Template spawn;
  const platform::AudioClip* clip = nullptr;
  std::vector<int32_t> list;
  std::vector<platform::ObjectRef> objects;
  Mood mood = Mood::kBad;
  std::vector<Pairing> pairings;
  int32_t hits = 0;
  platform::Quat facing = platform::Quat::Euler(0, 90, 0);
};

class Needy : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Needy";
  static void Describe(platform::TypeBuilder<Needy>& t) {
    t.Field("must", &Needy::must).Required();
    t.Field("low", &Needy::low);
    t.Field("high", &Needy::high);
  }
  static bool Validate(const Needy& n, std::string& field, std::string& reason) {
    if (n.low <= n.high) return true;
    field = "high";
    reason = "high must not be below low";
    return false;
  }
  platform::ObjectRef must;
  int32_t low = 0, high = 0;
};

class ContentDir : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RegisterUiBehaviours(types_);
    types_.Register<Probe>();
    types_.Register<Needy>();
    // A minimal valid PCM WAV: 4 samples of 16-bit mono.
    std::string wav(
        "RIFF\x2c\0\0\0WAVEfmt "
        "\x10\0\0\0\x01\0\x01\0\x22\x56\0\0\x44\xac\0\0\x02\0\x10\0data\x08\0\0\0\0\0\0\0\0\0\0\0",
        52);
    Write("sounds/beep.wav", wav);
    Write(
        "templates/item.json",
        R"({"object": {"name": "Item", "tag": "Natural", "behaviours": [{"type": "Probe", "fields": {"count": 3, "target": "Item/Gem"}}],
              "children": [{"name": "Gem", "position": [0, 1, 0]}]}})");
    g_created = 0;
  }

  void Write(const std::string& rel, const std::string& text) {
    dir_.Write("content/" + rel, text);
  }
  bool Load(const std::string& text, platform::Scene& scene, std::string& error) {
    Write("scene.json", text);
    platform::SceneLoader loader(platform::ContentRoot(dir_ / "content"), types_);
    return loader.LoadScene(dir_ / "content/scene.json", scene, library_, error);
  }

  testsupport::TempDir dir_{"scene-test"};
  platform::TypeRegistry types_;
  platform::TemplateLibrary library_;
};

TEST_F(ContentDir, ReadsEveryKindOfFieldAndResolvesReferencesInAnyOrder) {
  platform::Scene scene("S");
  std::string error;
  // "A" refers to "B/C" and to B's probe before either is read.
  ASSERT_TRUE(Load(R"({"format": 1, "objects": [
      {"name": "A", "tag": "Player", "position": [1, 2, 3], "euler": [0, 90, 0], "scale": [2, 2, 2],
       "behaviours": [{"type": "Probe", "fields": {
          "count": -7, "speed": 2.5, "flag": true, "label": "hi", "offset": [1, 0, -1],
          "tint": "#ff000080", "target": "B/C", "friendProbe": "B", "spawn": "templates/item.json",
          "clip": "sounds/beep.wav", "list": [1, 2, 3], "objects": ["A", "B/C", null],
          "mood": "GOOD", "pairings": [{"id": 4, "with": "B/C"}, {"id": 5}]}}]},
      {"name": "B", "active": false, "behaviours": [{"type": "Probe", "enabled": false}],
       "children": [{"name": "C"}]}]})",
                   scene, error))
      << error;
  platform::SceneObject* a = scene.FindObject("A");
  ASSERT_NE(a, nullptr);
  auto* p = a->GetBehaviour<Probe>();
  EXPECT_EQ(p->count, -7);
  EXPECT_FLOAT_EQ(p->speed, 2.5f);
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->label, "hi");
  EXPECT_EQ(p->offset, (platform::Vec3{1, 0, -1}));
  EXPECT_FLOAT_EQ(p->tint.r, 1.0f);
  EXPECT_NEAR(p->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(p->target.Get(), scene.FindObject("B/C"));
  EXPECT_EQ(p->friendProbe.Get(), scene.FindObject("B")->GetBehaviour<Probe>());
  ASSERT_TRUE(p->spawn);
  EXPECT_EQ(p->spawn.root->Name(), "Item");
  ASSERT_NE(p->clip, nullptr);
  EXPECT_EQ(p->clip->name, "beep");
  EXPECT_EQ(p->clip->path, "sounds/beep.wav");
  EXPECT_EQ(p->list, (std::vector<int32_t>{1, 2, 3}));
  ASSERT_EQ(p->objects.size(), 3u);
  EXPECT_EQ(p->objects[1].Get(), scene.FindObject("B/C"));
  EXPECT_EQ(p->objects[2].Get(), nullptr);
  EXPECT_EQ(p->mood, Mood::kGood);
  ASSERT_EQ(p->pairings.size(), 2u);
  EXPECT_EQ(p->pairings[0].with.Get(), scene.FindObject("B/C"));
  EXPECT_EQ(p->pairings[1].id, 5);
  EXPECT_EQ(p->pairings[1].with.Get(), nullptr);
  // The declaration writes what it read: names for enumerations, objects for records.
  const platform::BehaviourType* type = types_.Find("Probe");
  auto write = [&](const char* field) { return type->FindField(field)->write(*p); };
  EXPECT_EQ(write("mood"), "GOOD");
  EXPECT_EQ(write("pairings").dump(), R"([{"id":4,"with":"B/C"},{"id":5,"with":null}])");
  EXPECT_EQ(write("tint").dump(), "[1.0,0.0,0.0,0.5019608]");
  EXPECT_NEAR(write("facing")[1].get<double>(), std::sqrt(0.5), 1e-6);
  EXPECT_EQ(a->Tag(), "Player");
  EXPECT_TRUE(platform::Approximately(a->GetNode().Position(), {1, 2, 3}));
  EXPECT_TRUE(platform::Approximately(a->GetNode().Forward(), platform::Vec3::Right(), 1e-5f));
  EXPECT_FALSE(scene.FindObject("B")->ActiveSelf());
  EXPECT_FALSE(scene.FindObject("B/C")->ActiveInScene());
  EXPECT_FALSE(scene.FindObject("B")->GetBehaviour<Probe>()->Enabled());
  // Moments are held until the caller releases them.
  EXPECT_EQ(g_created, 0);
  scene.ReleaseMoments();
  EXPECT_EQ(g_created, 1);  // B is inactive: its probe waits for its first activation
}

TEST_F(ContentDir, TemplateInstancesTakeOverridesAndKeepInnerReferences) {
  platform::Scene scene("S");
  std::string error;
  ASSERT_TRUE(Load(R"({"objects": [
      {"name": "Left", "template": "templates/item.json", "position": [-2, 0, 0]},
      {"template": "templates/item.json", "position": [2, 0, 0], "active": false}]})",
                   scene, error))
      << error;
  platform::SceneObject* left = scene.FindObject("Left");
  ASSERT_NE(left, nullptr);
  auto* probe = left->GetBehaviour<Probe>();
  EXPECT_EQ(probe->count, 3);
  EXPECT_EQ(probe->target.Get(), scene.FindObject("Left/Gem"));
  EXPECT_EQ(left->Tag(), "Natural");
  EXPECT_TRUE(
      platform::Approximately(scene.FindObject("Left/Gem")->GetNode().Position(), {-2, 1, 0}));
  // Without a name the instance keeps the template's, not a "(Clone)" one.
  ASSERT_EQ(scene.Roots().size(), 2u);
  EXPECT_EQ(scene.Roots()[1]->Name(), "Item");
  EXPECT_FALSE(scene.Roots()[1]->ActiveSelf());
}

// No registry is shared: a loader reads with the types it was given, the scene it fills keeps
// them, and copies and bindings in a scene use the scene's.
TEST_F(ContentDir, EachLoaderAndSceneUsesItsOwnTypes) {
  const char* text = R"({"objects": [{"name": "A", "behaviours": [{"type": "Probe"}]}]})";
  Write("probe.json", text);
  platform::TypeRegistry others;
  platform::RegisterUiBehaviours(others);
  platform::SceneLoader without(platform::ContentRoot(dir_ / "content"), others);
  platform::Scene refused("R");
  std::string error;
  EXPECT_FALSE(without.LoadScene(dir_ / "content/probe.json", refused, library_, error));
  EXPECT_NE(error.find("unknown behaviour type 'Probe'"), std::string::npos) << error;

  platform::Scene scene("S");
  ASSERT_TRUE(Load(text, scene, error)) << error;
  scene.ReleaseMoments();
  EXPECT_EQ(scene.Types(), &types_);
  platform::SceneObject& a = *scene.FindObject("A");
  a.GetBehaviour<Probe>()->count = 9;
  EXPECT_EQ(platform::Instantiate(a, scene).GetBehaviour<Probe>()->count, 9);

  platform::CallBinding poke;
  ASSERT_TRUE(platform::CallBinding::Parse("Probe.Poke", poke, error, types_)) << error;
  EXPECT_FALSE(platform::CallBinding::Parse("Probe.Poke", poke, error, others));
  EXPECT_NE(error.find("unknown behaviour type 'Probe'"), std::string::npos) << error;
  platform::Scene elsewhere("E");
  elsewhere.SetTypes(&others);
  EXPECT_THROW(platform::Instantiate(a, elsewhere), std::logic_error);
  EXPECT_FALSE(poke.Invoke(elsewhere, error));
  EXPECT_TRUE(poke.Invoke(scene, error)) << error;
  EXPECT_EQ(a.GetBehaviour<Probe>()->hits, 1);
}

struct BadCase {
  const char* name;
  const char* scene;
  const char* location;  // expected JSON location in the message
  const char* reason;    // expected words of the reason
  friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

class BadScene : public ContentDir, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadScene, IsRefusedWithFileLocationAndReasonAndLeavesNothing) {
  const BadCase& c = GetParam();
  Write("templates/self.json",
        R"({"object": {"name": "S", "children": [{"template": "templates/self.json"}]}})");
  Write(
      "templates/broken.json",
      R"({"object": {"name": "X", "behaviours": [{"type": "Probe", "fields": {"count": "many"}}]}})");
  platform::Scene scene("S");
  std::string error;
  EXPECT_FALSE(Load(c.scene, scene, error));
  EXPECT_NE(error.find("scene.json"), std::string::npos) << error;
  EXPECT_NE(error.find(c.location), std::string::npos) << error;
  EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  EXPECT_EQ(scene.ObjectCount(), 0u);
  EXPECT_EQ(g_created, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, BadScene,
    ::testing::Values(
        BadCase{"Malformed", R"({"objects": [ {"name": "A"} )", "scene.json", "not valid JSON"},
        BadCase{"NotAnObject", R"([1, 2])", "at /", "expected a scene object"},
        BadCase{"UnknownTopKey", R"({"objects": [], "extra": 1})", "/extra", "unknown key"},
        BadCase{"UnknownType", R"({"objects": [{"name": "A", "behaviours": [{"type": "Nope"}]}]})",
                "/objects/0/behaviours/0/type", "unknown behaviour type 'Nope'"},
        BadCase{
            "UnknownField",
            R"({"objects": [{"name": "A", "behaviours": [{"type": "Probe", "fields": {"cuont": 1}}]}]})",
            "/objects/0/behaviours/0/fields/cuont", "unknown field 'cuont'"},
        BadCase{
            "WrongType",
            R"({"objects": [{"name": "A", "behaviours": [{"type": "Probe", "fields": {"count": 1.5}}]}]})",
            "/fields/count", "expected an integer"},
        BadCase{
            "FloatOutOfRange",
            R"({"objects": [{"name": "A", "behaviours": [{"type": "Probe", "fields": {"speed": 1e39}}]}]})",
            "/fields/speed", "within the float range"},
        BadCase{"NumberBeyondDouble", R"({"objects": [{"name": "A", "position": [1e999, 0, 0]}]})",
                "scene.json", "number overflow"},
        BadCase{
            "OutOfRange",
            R"({"objects": [{"name": "A", "behaviours": [{"type": "Probe", "fields": {"count": 4294967296}}]}]})",
            "/fields/count", "32-bit"},
        BadCase{
            "StateField",
            R"({"objects": [{"name": "A", "behaviours": [{"type": "Probe", "fields": {"hits": 1}}]}]})",
            "/fields/hits", "not set in a scene"},
        BadCase{
            "Dangling",
            R"({"objects": [{"name": "A", "behaviours": [{"type": "Probe", "fields": {"target": "A/Missing"}}]}]})",
            "/fields/target", "no object 'A/Missing'"},
        BadCase{
            "Ambiguous",
            R"({"objects": [{"name": "A", "behaviours": [{"type": "Probe", "fields": {"target": "B"}}]}, {"name": "B"}, {"name": "B"}]})",
            "/fields/target", "ambiguous"},
        BadCase{
            "WrongBehaviourOnTarget",
            R"({"objects": [{"name": "A", "behaviours": [{"type": "Probe", "fields": {"friendProbe": "B"}}]}, {"name": "B"}]})",
            "/fields/friendProbe", "has no Probe"},
        BadCase{
            "LeavesContent",
            R"({"objects": [{"name": "A", "behaviours": [{"type": "Probe", "fields": {"spawn": "../outside.json"}}]}]})",
            "/fields/spawn", "leaves content/"},
        BadCase{
            "AbsolutePath",
            R"({"objects": [{"name": "A", "behaviours": [{"type": "Probe", "fields": {"clip": "/etc/passwd"}}]}]})",
            "/fields/clip", "relative to content/"},
        BadCase{
            "MissingAsset",
            R"({"objects": [{"name": "A", "behaviours": [{"type": "Probe", "fields": {"clip": "sounds/none.wav"}}]}]})",
            "/fields/clip", "no file content/sounds/none.wav"},
        BadCase{
            "NotAWav",
            R"({"objects": [{"name": "A", "behaviours": [{"type": "Probe", "fields": {"clip": "templates/item.json"}}]}]})",
            "/fields/clip", "not a WAV file"},
        BadCase{"SelfContainingTemplate", R"({"objects": [{"template": "templates/self.json"}]})",
                "templates/self.json", "contains itself"},
        BadCase{"BrokenTemplate", R"({"objects": [{"template": "templates/broken.json"}]})",
                "/object/behaviours/0/fields/count", "expected an integer"},
        BadCase{"RequiredMissing",
                R"({"objects": [{"name": "A", "behaviours": [{"type": "Needy"}]}]})",
                "/objects/0/behaviours/0/fields", "needs its field 'must'"},
        BadCase{
            "OutsideDeclaredRange",
            R"({"objects": [{"name": "A", "behaviours": [{"type": "Image", "fields": {"fillAmount": 1.5}}]}]})",
            "/objects/0/behaviours/0/fields/fillAmount", "expected a value from 0 to 1, found 1.5"},
        BadCase{
            "CrossFieldCheck",
            R"({"objects": [{"name": "A", "behaviours": [{"type": "Needy", "fields": {"must": "A", "low": 2, "high": 1}}]}]})",
            "/objects/0/behaviours/0/fields/high", "high must not be below low"},
        BadCase{"NamelessObject", R"({"objects": [{"tag": "X"}]})", "/objects/0",
                "needs a \"name\""},
        BadCase{"SlashInName", R"({"objects": [{"name": "A/B"}]})", "/objects/0/name", "no '/'"},
        BadCase{
            "BadEnum",
            R"({"objects": [{"name": "A", "behaviours": [{"type": "Probe", "fields": {"mood": "SO-SO"}}]}]})",
            "/fields/mood", "expected one of BAD, GOOD"},
        BadCase{
            "BadRecordField",
            R"({"objects": [{"name": "A", "behaviours": [{"type": "Probe", "fields": {"pairings": [{"idd": 1}]}}]}]})",
            "/fields/pairings/0/idd", "unknown field 'idd'"},
        BadCase{
            "DanglingInRecord",
            R"({"objects": [{"name": "A", "behaviours": [{"type": "Probe", "fields": {"pairings": [{"with": "Z"}]}}]}]})",
            "/fields/pairings/0/with", "no object 'Z'"},
        BadCase{
            "BadColour",
            R"({"objects": [{"name": "A", "behaviours": [{"type": "Probe", "fields": {"tint": [2, 0, 0]}}]}]})",
            "/fields/tint", "fractions 0..1"},
        BadCase{
            "BadBinding",
            R"({"objects": [{"name": "A", "behaviours": [{"type": "Button", "fields": {"onClick": "Probe.Nothing"}}]}]})",
            "/fields/onClick", "no public operation 'Nothing'"}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

TEST_F(ContentDir, BrokenTemplateErrorNamesTheTemplateFileAndTheUse) {
  Write(
      "templates/broken.json",
      R"({"object": {"name": "X", "behaviours": [{"type": "Probe", "fields": {"count": "many"}}]}})");
  platform::Scene scene("S");
  std::string error;
  EXPECT_FALSE(
      Load(R"({"objects": [{"name": "A"}, {"template": "templates/broken.json"}]})", scene, error));
  EXPECT_NE(error.find("content/templates/broken.json: at /object/behaviours/0/fields/count"),
            std::string::npos)
      << error;
  EXPECT_NE(error.find("used by"), std::string::npos) << error;
  EXPECT_NE(error.find("/objects/1/template"), std::string::npos) << error;
}

TEST_F(ContentDir, BindingsCallTheFirstActiveBehaviourOrTheNamedObject) {
  platform::Scene scene("S");
  std::string error;
  ASSERT_TRUE(Load(R"({"objects": [
      {"name": "Off", "active": false, "behaviours": [{"type": "Probe"}]},
      {"name": "On", "behaviours": [{"type": "Probe"}]}]})",
                   scene, error))
      << error;
  scene.ReleaseMoments();
  platform::CallBinding first, named, bad;
  ASSERT_TRUE(platform::CallBinding::Parse("Probe.Poke", first, error, types_)) << error;
  ASSERT_TRUE(platform::CallBinding::Parse("Off:Probe.Poke", named, error, types_)) << error;
  ASSERT_TRUE(first.Invoke(scene, error)) << error;
  ASSERT_TRUE(named.Invoke(scene, error)) << error;
  EXPECT_EQ(scene.FindObject("On")->GetBehaviour<Probe>()->hits, 1);
  EXPECT_EQ(scene.FindObject("Off")->GetBehaviour<Probe>()->hits, 1);
  ASSERT_TRUE(platform::CallBinding::Parse("Missing:Probe.Poke", bad, error, types_));
  EXPECT_FALSE(bad.Invoke(scene, error));
  EXPECT_NE(error.find("no object 'Missing'"), std::string::npos) << error;
  for (const char* text : {"Probe", "Probe.", ".Poke", ":Probe.Poke", "Nope.Poke", "Probe.Nope"})
    EXPECT_FALSE(platform::CallBinding::Parse(text, bad, error, types_)) << text;
}

// A document of another kind ("kind": "sign" here) plays as the scene its registered assembler
// makes of it; every error, the assembler's own and the made scene's, names the document's file.
TEST_F(ContentDir, ADocumentOfARegisteredKindLoadsAsTheSceneItsAssemblerMakes) {
  using Make = std::function<bool(const Json& doc, const std::string& name, Json& scene,
                                  std::string& error)>;
  Write("sign.json", R"({"kind": "sign", "words": ["Go", "Left"]})");
  const std::filesystem::path file = dir_ / "content/sign.json";
  platform::SceneLoader loader(platform::ContentRoot(dir_ / "content"), types_);
  std::string error;
  {
    platform::Scene scene("Sign");
    EXPECT_FALSE(loader.LoadScene(file, scene, library_, error));
    EXPECT_EQ(error, file.string() + ": a sign file, but this program has no way to play one");
  }

  Make make;
  loader.AddDocumentKind(
      {"sign", [&make](const Json& doc, const std::string& name, const platform::ContentRoot&,
                       Json& scene, std::string& why) { return make(doc, name, scene, why); }});
  std::string seenName;
  make = [&seenName](const Json& doc, const std::string& name, Json& scene, std::string&) {
    seenName = name;
    scene = {{"objects", Json::array()}};
    for (const Json& word : doc["words"])
      scene["objects"].push_back({{"name", word}});
    return true;
  };
  {
    platform::Scene scene("Sign");
    ASSERT_TRUE(loader.LoadScene(file, scene, library_, error)) << error;
    EXPECT_EQ(seenName, file.string());
    ASSERT_EQ(scene.Roots().size(), 2u);
    EXPECT_EQ(scene.Roots()[1]->Name(), "Left");
  }

  struct Case {
    const char* what;
    Make make;
    std::string error;  // after the file's name
  };
  const Case cases[] = {
      {"a broken scene made",
       [](const Json&, const std::string&, Json& scene, std::string&) {
         scene = {{"objects", {{{"name", "A"}, {"colour", "red"}}}}};
         return true;
       },
       ": at /objects/0/colour: unknown key 'colour'"},
      {"the assembler's refusal",
       [](const Json&, const std::string& name, Json&, std::string& why) {
         why = name + ": no words to show";
         return false;
       },
       ": no words to show"},
      {"another document instead of a scene",
       [](const Json&, const std::string&, Json& scene, std::string&) {
         scene = {{"kind", "note"}, {"objects", Json::array()}};
         return true;
       },
       ": the sign assembler gave back a note, not a scene"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make = c.make;
    platform::Scene scene("Sign");
    EXPECT_FALSE(loader.LoadScene(file, scene, library_, error));
    EXPECT_EQ(error, file.string() + c.error);
    EXPECT_EQ(scene.ObjectCount(), 0u);
  }

  // Only a text names a kind: anything else is a scene's unknown key.
  platform::Scene scene("S");
  EXPECT_FALSE(Load(R"({"kind": 3, "objects": []})", scene, error));
  EXPECT_NE(error.find("at /kind: unknown key 'kind'"), std::string::npos) << error;
}

}  // namespace
