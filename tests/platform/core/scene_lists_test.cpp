/*
 * Checks the scene's per-kind behaviour lists against hand-written expectations. One small scene
 * is put through a run of changes, and after each one both the ordered and the unordered list are
 * compared by object name. The other tests cover objects made while moments are held and the order
 * relation itself. The unordered list may contain null slots in mid-frame, so it is read through a
 * helper that skips them, and its raw size is checked only after the frame's end or an unload.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/scene.h"

// The lists the drawing walks instead of the scene: they must hold exactly the live behaviours
// of their kind as objects are switched, made, moved and destroyed, and in scene order when
// asked for it.
namespace platform_test {
namespace {

using platform::Behaviour;
using platform::Scene;
using platform::SceneList;
using platform::SceneObject;

// Names its list in the constructor, so the kind is already known when the behaviour is added to
// an object.
class Listed : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Listed";
  Listed() { ListIn(SceneList::kWidgets); }
};

// The counterpart that joins no list; adding one must leave the results unchanged.
class Unlisted : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Unlisted";
};

// Skips null entries, the holes that departed behaviours leave in the unordered list, and gives
// the object names in list order.
std::vector<std::string> Names(const std::vector<Behaviour*>& list) {
  std::vector<std::string> names;
  for (const Behaviour* b : list)
    if (b) names.push_back(b->GetObject().Name());
  return names;
}

using Names_ = std::vector<std::string>;

TEST(SceneLists, HoldTheLiveBehavioursOfTheirKindInSceneOrder) {
  Scene scene("S");
  SceneObject& a = scene.CreateObject("A");
  SceneObject& b = scene.CreateObject("B");
  SceneObject& a1 = scene.CreateObject("A1", &a);
  SceneObject& a2 = scene.CreateObject("A2", &a);
  SceneObject& plain = scene.CreateObject("Plain");
  // Added in an order that differs from the scene's, so a list that merely kept insertion order
  // would give B, A2, A1, A and fail.
  for (SceneObject* o : {&b, &a2, &a1, &a})
    scene.AddBehaviour<Listed>(*o);
  scene.AddBehaviour<Unlisted>(plain);
  EXPECT_EQ(Names(scene.ListedInSceneOrder(SceneList::kWidgets)), (Names_{"A", "A1", "A2", "B"}));
  EXPECT_TRUE(scene.Listed(SceneList::kRenderers).empty());

  // The steps build on each other, so each expectation starts from the state the step before it
  // left. The change is a plain function pointer, so its lambda can't capture and gets the scene
  // and objects as arguments.
  struct Step {
    const char* what;
    void (*change)(Scene&, SceneObject&, SceneObject&, SceneObject&, SceneObject&);
    Names_ expected;
  };
  const Step steps[] = {
      {"a parent switched off takes its children",
       [](Scene&, SceneObject& a, SceneObject&, SceneObject&, SceneObject&) { a.SetActive(false); },
       {"B"}},
      {"and brings them back",
       [](Scene&, SceneObject& a, SceneObject&, SceneObject&, SceneObject&) { a.SetActive(true); },
       {"A", "A1", "A2", "B"}},
      {"a disabled behaviour leaves",
       [](Scene&, SceneObject&, SceneObject&, SceneObject& a1, SceneObject&) {
         a1.GetBehaviour<Listed>()->SetEnabled(false);
       },
       {"A", "A2", "B"}},
      {"re-enabled, it keeps its place in scene order",
       [](Scene&, SceneObject&, SceneObject&, SceneObject& a1, SceneObject&) {
         a1.GetBehaviour<Listed>()->SetEnabled(true);
       },
       {"A", "A1", "A2", "B"}},
      {"moved under another parent, it follows in scene order",
       [](Scene&, SceneObject&, SceneObject& b, SceneObject& a1, SceneObject&) {
         a1.GetNode().SetParent(&b.GetNode());
       },
       {"A", "A2", "B", "A1"}},
      {"destroyed, it leaves at the frame's end",
       [](Scene& s, SceneObject&, SceneObject& b, SceneObject&, SceneObject&) {
         // A1 was moved under B one step earlier and goes with it, leaving A and A2. This has to
         // stay the last step, as b and a1 are gone afterwards.
         s.Destroy(b);
         s.EndOfFrame();
       },
       {"A", "A2"}},
  };
  for (const Step& s : steps) {
    s.change(scene, a, b, a1, a2);
    EXPECT_EQ(Names(scene.ListedInSceneOrder(SceneList::kWidgets)), s.expected) << s.what;
    // The unordered list holds the same, with holes until the frame's end.
    Names_ unordered = Names(scene.Listed(SceneList::kWidgets));
    // Listed promises no order, so both sides are sorted and only the contents are compared.
    std::sort(unordered.begin(), unordered.end());
    Names_ sorted = s.expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(unordered, sorted) << s.what;
  }
  scene.EndOfFrame();
  // The raw size counts null slots too, so 2 means just A and A2 with nothing left between them.
  EXPECT_EQ(scene.Listed(SceneList::kWidgets).size(), 2u) << "holes closed at the frame's end";
  scene.Unload();
  EXPECT_TRUE(scene.Listed(SceneList::kWidgets).empty());
}

TEST(SceneLists, ObjectsMadeWhileMomentsAreHeldJoinOnRelease) {
  Scene scene("S");
  scene.HoldMoments();
  SceneObject& o = scene.CreateObject("O");
  scene.AddBehaviour<Listed>(o);
  // An object made during the hold isn't live yet, so it must stay out of the list until the
  // release.
  EXPECT_TRUE(scene.ListedInSceneOrder(SceneList::kWidgets).empty());
  scene.ReleaseMoments();
  EXPECT_EQ(Names(scene.ListedInSceneOrder(SceneList::kWidgets)), (Names_{"O"}));
}

TEST(SceneLists, SceneOrderIsDepthFirst) {
  Scene scene("S");
  SceneObject& r1 = scene.CreateObject("R1");
  SceneObject& c = scene.CreateObject("C", &r1);
  SceneObject& g = scene.CreateObject("G", &c);
  SceneObject& d = scene.CreateObject("D", &r1);
  SceneObject& r2 = scene.CreateObject("R2");
  // Each object is followed by its whole branch before its next sibling: G comes before D although
  // it lies deeper.
  const std::vector<SceneObject*> order = {&r1, &c, &g, &d, &r2};
  // Tries all 25 pairs, each object with itself included. There i < j is false, so the relation
  // must be strict, as a sort needs.
  for (size_t i = 0; i < order.size(); ++i)
    for (size_t j = 0; j < order.size(); ++j)
      EXPECT_EQ(scene.InSceneOrder(*order[i], *order[j]), i < j)
          << order[i]->Name() << " before " << order[j]->Name();
}

}  // namespace
}  // namespace platform_test
