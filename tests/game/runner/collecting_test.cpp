#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/pool/object_pool.h"
#include "game/runner/slider_switcher.h"
#include "game/world/nature_controller.h"
#include "platform/ui/widgets.h"
#include "runner_fixture.h"

namespace runner_test {
namespace {

using platform::Json;
using testsupport::LevelContent;

class Collecting : public RunnerFixture {
 protected:
  // Touches item i, as the physics world reports a contact, in the next frame.
  void Touch(size_t i) { Contact(ColliderOf("Item" + std::to_string(i))); }
  std::vector<int32_t> WorldChanges() const {
    std::vector<int32_t> out;
    for (const Json& e : Events("nature"))
      out.push_back(e["balance"].get<int32_t>());
    return out;
  }
  game::SliderSwitcher& Bar() { return *Scene().FindFirst<game::SliderSwitcher>(); }
};

// Items far off the road, so only the contacts a case makes count.
std::vector<Item> Row(const std::string& tags) {
  std::vector<Item> items;
  for (char c : tags)
    items.push_back({c == 'N' ? "Natural" : "Harmful", 50, 100.0f + 10 * items.size()});
  return items;
}

TEST_F(Collecting, BalanceAndTheWorldsChangesFollowTheLevelsCrossed) {
  struct Case {
    const char* name;
    int32_t start;
    int32_t jumpTo;  // set after the start without an evaluation (-1: none)
    int32_t point;
    const char* tags;
    std::vector<int32_t> balances;
    std::vector<int32_t> changes;
  };
  const Case cases[] = {
      {"RiseOneLevelThenBackDownTwo", 50, -1, 10, "NNHHH", {60, 70, 60, 50, 40}, {60, 40}},
      {"CrossingBothWays", 45, 55, 10, "NH", {65, 55}, {65, 55}},
      {"TwoLevelsInOneContactMakeOneChange", 50, -1, 30, "N", {80}, {80}},
      {"ZeroIsAFallingLevel", 10, -1, 10, "HH", {0, 0}, {0}},
      {"OneHundredIsARisingLevel", 90, -1, 10, "NN", {100, 100}, {100}},
      {"OtherTagsAreIgnored", 50, -1, 10, "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace_.clear();
    Start(c.start, Row(c.tags), [&](Json& scene) {
      LevelContent::Fields(scene, "PlayerRoot/Player", "PlayerMove")["oneObjectPoint"] = c.point;
    });
    trace_.clear();
    if (c.jumpTo >= 0) player_->balance = c.jumpTo;
    std::vector<int32_t> balances;
    for (size_t i = 0; i < std::string(c.tags).size(); ++i) {
      Touch(i);
      balances.push_back(player_->balance);
    }
    EXPECT_EQ(balances, c.balances);
    EXPECT_EQ(WorldChanges(), c.changes);
  }
  // An untagged collider (the road, a prop) changes nothing.
  Start(50, {}, [](Json& scene) {
    scene["objects"].push_back(
        {{"name", "Prop"},
         {"position", {50, 0, 50}},
         {"behaviours", {{{"type", "BoxCollider"}, {"fields", {{"isTrigger", true}}}}}}});
  });
  trace_.clear();
  Contact(ColliderOf("Prop"));
  EXPECT_EQ(player_->balance, 50);
  EXPECT_TRUE(Events("sound").empty());
}

// Each contact that changes the score shows its change over the character's head, in the
// colour of its side, and fades within a second; the labels take turns.
TEST_F(Collecting, EachChangeOfTheScoreRisesAsANumberAndFades) {
  Start(50, Row("NHN"));
  std::vector<platform::TextLabel*> labels;
  for (const char* l : {"P0", "P1", "P2", "P3"})
    labels.push_back(Find(std::string("Canvas/Popups/") + l).GetBehaviour<platform::TextLabel>());
  for (const platform::TextLabel* l : labels)
    EXPECT_EQ(l->color.a, 0) << "nothing shows before a contact";
  struct Step {
    const char* text;
    bool green;
  };
  const Step steps[] = {{"+10", true}, {"-10", false}, {"+10", true}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Touch(i);
    Frames(1);
    const platform::TextLabel& l = *labels[i];
    EXPECT_EQ(l.text, steps[i].text);
    EXPECT_GT(l.color.a, 0.9f);
    EXPECT_EQ(l.color.g > l.color.r, steps[i].green) << "the colour of its side";
    const platform::UiRect& rect = *l.GetObject().GetBehaviour<platform::UiRect>();
    const float y = rect.anchorMin.y;
    EXPECT_GT(y, 0.2f);
    EXPECT_LT(y, 0.8f) << "over the character, on the screen";
    Seconds(0.3);
    EXPECT_LT(rect.anchorMin.y, y - 0.02f) << "rising";
    EXPECT_GT(l.color.a, 0.5f);
  }
  Seconds(1);
  for (const platform::TextLabel* l : labels)
    EXPECT_EQ(l->color.a, 0) << "faded";
}

// The bar's drawn fill, frame by frame: it eases to a new score within 0.2 s, a new side grows
// from the centre, and a change of look flashes the bar.
TEST_F(Collecting, TheBarEasesToANewScoreGrowsANewSideFromTheCentreAndFlashesOnANewLook) {
  Start(55, Row("NHH"));
  platform::Slider& slider = *Bar()._slider;
  const platform::Image& flash =
      *Find("Canvas/InGamePanel/BalanceBar/Flash").GetBehaviour<platform::Image>();
  EXPECT_FLOAT_EQ(slider.Shown(), 0.1f) << "the start is drawn as it is";
  EXPECT_EQ(flash.color.a, 0);
  struct Step {
    const char* what;
    float from, to;  // drawn fractions of the side
    bool flashes;    // NORMAL <-> GREEN1 at 60
  };
  const Step steps[] = {{"55 to 65", 0.1f, 0.3f, true},
                        {"65 to 55", 0.3f, 0.1f, true},
                        {"55 to 45: the red side from its centre", 0, 0.1f, false}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(steps[i].what);
    const Step& st = steps[i];
    Touch(i);
    Frames(1);
    // Fast, then settling: past the half-way mark at 0.05 s, short of the end at 0.15 s.
    const float first = slider.Shown();
    EXPECT_NE(first, st.to) << "no jump";
    EXPECT_EQ(flash.color.a > 0.5f, st.flashes);
    float last = first;
    for (int f = 2; f <= 12; ++f) {
      Frames(1);
      const float shown = slider.Shown();
      EXPECT_TRUE(st.to > st.from ? shown >= last : shown <= last) << "frame " << f;
      if (f == 3) {
        EXPECT_GT((shown - st.from) / (st.to - st.from), 0.5f);
      }
      if (f == 9) {
        EXPECT_LT((shown - st.from) / (st.to - st.from), 1.0f);
      }
      last = shown;
    }
    EXPECT_FLOAT_EQ(slider.Shown(), st.to) << "there by 0.2 s";
    EXPECT_FLOAT_EQ(slider.Fraction(), st.to) << "the value itself changed at once";
    Seconds(0.3);
    EXPECT_EQ(flash.color.a, 0) << "the flash is over";
  }
}

TEST_F(Collecting, TheBarShowsTheSideOfTheBalance) {
  struct Case {
    int32_t start;
    const char* tags;
    bool green;
    float min, max, value;
  };
  const Case cases[] = {
      {45, "", false, 0, 50, 5},     // the start is drawn when first active
      {45, "N", true, 50, 100, 55},  // turns to the green side
      {50, "", true, 50, 100, 50},   // both sides empty at 50, shown on the green side
      {0, "", false, 0, 50, 50},     // the red side full
      {0, "H", false, 0, 50, 50},    // and it stays so
      {100, "N", true, 50, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " + " + c.tags);
    Start(c.start, Row(c.tags));
    for (size_t i = 0; i < std::string(c.tags).size(); ++i)
      Touch(i);
    game::SliderSwitcher& bar = Bar();
    EXPECT_EQ(bar.greenImage->GetObject().ActiveSelf(), c.green);
    EXPECT_EQ(bar.redImage->GetObject().ActiveSelf(), !c.green);
    EXPECT_EQ(bar.bg->color, c.green ? player_->barGreenColor : player_->barRedColor);
    EXPECT_EQ(bar._slider->minValue, c.min);
    EXPECT_EQ(bar._slider->maxValue, c.max);
    EXPECT_EQ(bar._slider->Value(), c.value);
  }
}

TEST_F(Collecting, AContactPlaysItsSoundShowsAPooledBurstAndShrinksTheItemAway) {
  Start(0, Row("HN"), [](Json& scene) {
    LevelContent::Object(scene, "Item1")["scale"] = {2, 3, 2};
  });
  trace_.clear();
  Touch(0);  // harmful at 0: the balance stays, the rest still happens
  Touch(1);
  auto sounds = Events("sound");
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0]["clip"], "collect_red");
  EXPECT_EQ(sounds[1]["clip"], "collect_green");
  EXPECT_EQ(sounds[0]["source"], "PlayerRoot/Player");

  // Each burst comes from its slot, at its item, for 2 seconds.
  game::ObjectPool& pool = *game::ObjectPool::SharedInstance;
  platform::SceneObject* red = nullptr;
  platform::SceneObject* green = nullptr;
  for (const auto& r : pool.lists[2])
    if (r->ActiveSelf()) red = r.Get();
  for (const auto& r : pool.lists[1])
    if (r->ActiveSelf()) green = r.Get();
  ASSERT_TRUE(red && green);
  EXPECT_EQ(red->GetNode().Position(), Find("Item0").GetNode().Position());
  EXPECT_EQ(green->GetNode().Position(), Find("Item1").GetNode().Position());

  platform::SceneObject& item = Find("Item1");
  Frames(14);  // a quarter of a second in: shrinking, eased in
  const float half = item.GetNode().LocalScale().y;
  EXPECT_LT(half, 3);
  EXPECT_GT(half, 1.5f) << "ease-in sine has done less than half by half time";
  Frames(16);  // 0.5 s after the contact
  EXPECT_FALSE(item.ActiveSelf());
  EXPECT_EQ(item.GetNode().LocalScale(), platform::Vec3::One()) << "whatever scale it had";
  EXPECT_TRUE(green->ActiveSelf());
  Seconds(1.6);
  EXPECT_FALSE(green->ActiveSelf());
  EXPECT_FALSE(red->ActiveSelf());
  EXPECT_EQ(player_->balance, 10);
}

}  // namespace
}  // namespace runner_test
