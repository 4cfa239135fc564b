/*
 * Pins down the scene hierarchy: how local placements combine into world ones, how reparenting
 * changes them, and how lookups walk the tree. The placement and reparenting tests share one
 * moved, turned and scaled chain of three objects, so a step skipped or done in the wrong order
 * gives different numbers; the rotation and lookup tests build their own scenes. World values are
 * read through the node and compared with hand-worked vectors within a tolerance, and rotations by
 * the angle between them, since a quaternion and its negative are the same turn. Lookup results
 * are compared by address or by marker id.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "tests/platform/core/test_behaviours.h"

// Axes used below (see quat.h): yaw +90 takes forward (0,0,1) to right (1,0,0) and right to
// back (0,0,-1); pitch +90 takes forward to down and up to forward.
namespace platform_test {
namespace {

using platform::Node;
using platform::Quat;
using platform::SceneObject;
using platform::Space;
using platform::Vec3;

// Turns found markers into their ids so a failed match prints readable names. Each pointer is
// dereferenced unchecked, so the list must hold no nulls.
std::vector<std::string> Ids(const std::vector<Marker*>& markers) {
  std::vector<std::string> ids;
  for (Marker* m : markers)
    ids.push_back(m->id);
  return ids;
}

// Adds a marker through the scene and names it afterwards, so the id is still empty while the
// behaviour is being added. An object can be marked more than once.
Marker& Mark(platform::Scene& scene, SceneObject& o, std::string id) {
  Marker& m = scene.AddBehaviour<Marker>(o);
  m.id = std::move(id);
  return m;
}

class SceneGraph : public ::testing::Test {
 protected:
  SceneGraph() {
    // Parent moved, turned a quarter to the right and doubled; child turned and stretched
    // upwards; grandchild one unit up in the child's space.
    parent.GetNode().SetLocalPosition({1, 2, 3});
    parent.GetNode().SetLocalEuler({0, 90, 0});
    parent.GetNode().SetLocalScale({2, 2, 2});
    child.GetNode().SetLocalPosition({1, 0, 0});
    child.GetNode().SetLocalEuler({0, 90, 0});
    child.GetNode().SetLocalScale({1, 3, 1});
    grand.GetNode().SetLocalPosition({0, 1, 0});
  }
  // Members initialise in declaration order: the scene has to come first, then each object after
  // the parent whose address it takes. The constructor body places them once all exist.
  platform::Scene scene{"S"};
  SceneObject& parent = scene.CreateObject("P");
  SceneObject& child = scene.CreateObject("C", &parent);
  SceneObject& grand = scene.CreateObject("G", &child);
};

TEST_F(SceneGraph, WorldPlacementComposesThroughTheChain) {
  // (1,2,3) + yaw90 * (2 * (1,0,0))
  EXPECT_TRUE(VecNear(child.GetNode().Position(), {1, 2, 1}));
  EXPECT_TRUE(SameRotation(child.GetNode().Rotation(), Quat::Euler(0, 180, 0)));
  EXPECT_TRUE(VecNear(child.GetNode().Forward(), {0, 0, -1}));
  // Child space: (1,0,0) + yaw90 * (0,3,0) = (1,3,0); parent space: (1,2,3) + yaw90 * (2,6,0).
  EXPECT_TRUE(VecNear(grand.GetNode().Position(), {1, 8, 1}));
  // Scales multiply down the chain per axis: x 2*1*1, y 2*3*1, z 2*1*1. The grandchild's own scale
  // is left untouched and counts as 1.
  EXPECT_TRUE(VecNear(grand.GetNode().LossyScale(), {2, 6, 2}));
  EXPECT_TRUE(VecNear(grand.GetNode().TransformPoint({0, 0, 0}), {1, 8, 1}));
  EXPECT_TRUE(VecNear(grand.GetNode().InverseTransformPoint({1, 8, 1}), {0, 0, 0}));

  // Values read above are cached; moving the parent must reach the grandchild.
  parent.GetNode().SetLocalPosition({0, 0, 0});
  // With the parent at the origin the child sits at yaw90 * (2,0,0) = (0,0,-2), and the grandchild
  // 1*3*2 = 6 above it.
  EXPECT_TRUE(VecNear(grand.GetNode().Position(), {0, 6, -2}));
  // Changing only the rotation must also drop the cached values two levels down: the child's
  // offset is now the unturned (2,0,0), and the grandchild keeps just the child's own yaw of 90.
  parent.GetNode().SetLocalRotation(Quat::Identity());
  EXPECT_TRUE(VecNear(grand.GetNode().Position(), {2, 6, 0}));
  EXPECT_TRUE(SameRotation(grand.GetNode().Rotation(), Quat::Euler(0, 90, 0)));
}

TEST_F(SceneGraph, WorldSettersSolveForTheLocalValues) {
  Node& n = child.GetNode();
  n.SetPosition({5, 5, 5});
  EXPECT_TRUE(VecNear(n.Position(), {5, 5, 5}));
  // Undo the parent: minus (1,2,3), yaw -90, halve.
  EXPECT_TRUE(VecNear(n.LocalPosition(), {-1, 1.5f, 2}));
  n.SetRotation(Quat::Identity());
  EXPECT_TRUE(SameRotation(n.Rotation(), Quat::Identity()));
  // The parent is still at yaw 90, so a world yaw of 0 needs a local yaw of -90.
  EXPECT_TRUE(SameRotation(n.LocalRotation(), Quat::Euler(0, -90, 0)));
}

TEST_F(SceneGraph, SetParentKeepingWorldPlacement) {
  SceneObject& x = scene.CreateObject("X");
  SceneObject& xc = scene.CreateObject("XC", &x);
  x.GetNode().SetLocalPosition({3, 0, 0});
  xc.GetNode().SetLocalPosition({0, 1, 0});
  ASSERT_TRUE(VecNear(xc.GetNode().Position(), {3, 1, 0}));

  // The true asks for the world placement to be kept, so new local values are solved against the
  // parent. Position: (3,0,0) - (1,2,3) = (2,-2,-3), yaw -90 gives (3,-2,2), halved (1.5,-1,1).
  // Scale: 1 / 2 = 0.5 on each axis.
  x.GetNode().SetParent(&parent.GetNode(), true);
  EXPECT_EQ(x.Parent(), &parent);
  EXPECT_TRUE(VecNear(x.GetNode().Position(), {3, 0, 0}));
  EXPECT_TRUE(SameRotation(x.GetNode().Rotation(), Quat::Identity()));
  EXPECT_TRUE(VecNear(x.GetNode().LossyScale(), {1, 1, 1}));
  EXPECT_TRUE(VecNear(x.GetNode().LocalPosition(), {1.5f, -1, 1}));
  EXPECT_TRUE(VecNear(x.GetNode().LocalScale(), {0.5f, 0.5f, 0.5f}));
  EXPECT_TRUE(VecNear(xc.GetNode().Position(), {3, 1, 0})) << "children come along unchanged";

  // Without a parent local and world agree, so the solved values must turn back into the ones x
  // started with.
  x.GetNode().SetParent(nullptr, true);
  EXPECT_EQ(x.Parent(), nullptr);
  EXPECT_TRUE(VecNear(x.GetNode().LocalPosition(), {3, 0, 0}));
  EXPECT_TRUE(VecNear(x.GetNode().LocalScale(), {1, 1, 1}));
}

TEST_F(SceneGraph, SetParentKeepingLocalValues) {
  SceneObject& y = scene.CreateObject("Y");
  y.GetNode().SetLocalPosition({1, 0, 0});
  // With false the local values stay and the world ones change: y lands where the fixture's child
  // stands, (1,2,3) + yaw90 * (2,0,0) = (1,2,1), and takes on the parent's yaw.
  y.GetNode().SetParent(&parent.GetNode(), false);
  EXPECT_TRUE(VecNear(y.GetNode().LocalPosition(), {1, 0, 0}));
  EXPECT_TRUE(VecNear(y.GetNode().Position(), {1, 2, 1}));
  EXPECT_TRUE(SameRotation(y.GetNode().Rotation(), Quat::Euler(0, 90, 0)));
}

TEST_F(SceneGraph, SetParentKeepsTheSceneRootsInStep) {
  SceneObject& x = scene.CreateObject("X");
  Mark(scene, x, "x");
  // A former root must leave the root list when it gains a parent. If it stayed, the path "X"
  // would still resolve and FindAll would meet its marker twice, once as a root and once below C.
  x.GetNode().SetParent(&child.GetNode());
  EXPECT_THAT(scene.Roots(), ::testing::ElementsAre(&parent));
  EXPECT_EQ(scene.FindObject("P/C/X"), &x);
  EXPECT_EQ(scene.FindObject("X"), nullptr);
  std::vector<Marker*> all;
  scene.FindAll(all);
  EXPECT_THAT(Ids(all), ::testing::ElementsAre("x")) << "visited once, as a child";

  // The other direction: an object that loses its parent joins the roots at the end, after P, and
  // its path shrinks to its own name.
  grand.GetNode().SetParent(nullptr);
  EXPECT_THAT(scene.Roots(), ::testing::ElementsAre(&parent, &grand));
  EXPECT_EQ(scene.FindObject("G"), &grand);
}

TEST_F(SceneGraph, RefusesToParentUnderItselfOrADescendant) {
  Vec3 before = parent.GetNode().Position();
  // Either call would close a loop in the tree, leaving walks up or down it without an end. Both
  // must be ignored completely: links, child count and position stay as they were.
  parent.GetNode().SetParent(&grand.GetNode());
  parent.GetNode().SetParent(&parent.GetNode());
  EXPECT_EQ(parent.Parent(), nullptr);
  EXPECT_EQ(child.Parent(), &parent);
  EXPECT_EQ(grand.Parent(), &child);
  EXPECT_EQ(parent.GetNode().ChildCount(), 1u);
  EXPECT_TRUE(VecNear(parent.GetNode().Position(), before));
}

// One row per pairing of root or child with own or world axes. PrintTo makes a failure show the
// row's name instead of the raw bytes of the struct.
struct TranslateCase {
  const char* name;
  bool underParent;  // the scaled, turned parent of the fixture
  Space space;
  Vec3 worldMove;  // of Translate((0,0,1)) for an object whose own yaw is 90
  friend void PrintTo(const TranslateCase& c, std::ostream* os) { *os << c.name; }
};

class Translate : public SceneGraph, public ::testing::WithParamInterface<TranslateCase> {};

TEST_P(Translate, MovesAlongTheChosenAxesInWorldUnits) {
  const TranslateCase& c = GetParam();
  SceneObject& o = scene.CreateObject("O", c.underParent ? &parent : nullptr);
  o.GetNode().SetLocalEuler({0, 90, 0});
  Vec3 start = o.GetNode().Position();
  // The parent's scale of 2 must not stretch the move, so a unit step stays one unit long in the
  // world. Comparing against the start position leaves only the move itself.
  o.GetNode().Translate({0, 0, 1}, c.space);
  EXPECT_TRUE(VecNear(o.GetNode().Position() - start, c.worldMove));
}

INSTANTIATE_TEST_SUITE_P(
    Spaces, Translate,
    ::testing::Values(TranslateCase{"RootSelf", false, Space::kSelf, {1, 0, 0}},
                      TranslateCase{"RootWorld", false, Space::kWorld, {0, 0, 1}},
                      // World yaw 180: own forward is world back.
                      TranslateCase{"ChildSelf", true, Space::kSelf, {0, 0, -1}},
                      TranslateCase{"ChildWorld", true, Space::kWorld, {0, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected forward and up are world directions after the turn. Two are needed because forward
// alone can't show a spin around itself.
struct RotateCase {
  const char* name;
  bool byAxis;  // Rotate(axis, degrees) rather than Rotate(euler)
  Space space;
  Vec3 forward, up;
  friend void PrintTo(const RotateCase& c, std::ostream* os) { *os << c.name; }
};

class Rotate : public ::testing::TestWithParam<RotateCase> {};

// A yaw of 90 on an object pitched 90 by its parent: about its own up it swings its forward
// sideways; about the world's up it spins around its downward forward.
TEST_P(Rotate, TurnsAboutTheChosenAxes) {
  const RotateCase& c = GetParam();
  platform::Scene scene("S");
  SceneObject& p = scene.CreateObject("P");
  SceneObject& o = scene.CreateObject("O", &p);
  p.GetNode().SetLocalEuler({90, 0, 0});
  // Both overloads describe the same quarter turn, so for a given space they must end in the same
  // orientation.
  if (c.byAxis)
    o.GetNode().Rotate(Vec3::Up(), 90, c.space);
  else
    o.GetNode().Rotate(Vec3{0, 90, 0}, c.space);
  EXPECT_TRUE(VecNear(o.GetNode().Forward(), c.forward));
  EXPECT_TRUE(VecNear(o.GetNode().Up(), c.up));
}

// The parent's pitch starts the object with forward (0,-1,0) and up (0,0,1). Turning about its own
// up leaves up alone and takes forward to (1,0,0); turning about the world's up leaves forward
// alone and takes up to (1,0,0).
INSTANTIATE_TEST_SUITE_P(
    Spaces, Rotate,
    ::testing::Values(RotateCase{"EulerSelf", false, Space::kSelf, {1, 0, 0}, {0, 0, 1}},
                      RotateCase{"EulerWorld", false, Space::kWorld, {0, -1, 0}, {1, 0, 0}},
                      RotateCase{"AxisSelf", true, Space::kSelf, {1, 0, 0}, {0, 0, 1}},
                      RotateCase{"AxisWorld", true, Space::kWorld, {0, -1, 0}, {1, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SceneLookup, PathsAndFindObject) {
  platform::Scene scene("S");
  SceneObject& root = scene.CreateObject("Root");
  SceneObject& mid = scene.CreateObject("Mid", &root);
  SceneObject& leaf = scene.CreateObject("Leaf", &mid);
  scene.CreateObject("Dup");
  SceneObject& dup2 = scene.CreateObject("Dup");
  SceneObject& k = scene.CreateObject("K", &dup2);

  EXPECT_EQ(root.Path(), "Root");
  EXPECT_EQ(leaf.Path(), "Root/Mid/Leaf");
  EXPECT_EQ(scene.FindObject("Root"), &root);
  EXPECT_EQ(scene.FindObject("Root/Mid"), &mid);
  EXPECT_EQ(scene.FindObject("Root/Mid/Leaf"), &leaf);
  EXPECT_EQ(scene.FindObject(leaf.Path()), &leaf);
  // The first Dup has no K below it, so the search must go on to the next root of that name
  // instead of giving up at the first match.
  EXPECT_EQ(scene.FindObject("Dup/K"), &k) << "a root of the same name further on";
  // A path starts at a root and names each level: "Root/Leaf" skips Mid, "Mid" isn't a root, and
  // "Root/Mid/Leaf/More" goes one step past the end.
  for (const char* missing : {"Nope", "Root/Nope", "Root/Leaf", "Mid", "Root/Mid/Leaf/More"})
    EXPECT_EQ(scene.FindObject(missing), nullptr) << missing;
}

TEST(SceneLookup, BehaviourInParentAndInChildren) {
  // Root[root] > Mid > {A > A1[a1] > Leaf, B[b]}
  platform::Scene scene("S");
  SceneObject& root = scene.CreateObject("Root");
  SceneObject& mid = scene.CreateObject("Mid", &root);
  SceneObject& a = scene.CreateObject("A", &mid);
  SceneObject& a1 = scene.CreateObject("A1", &a);
  SceneObject& leaf = scene.CreateObject("Leaf", &a1);
  SceneObject& b = scene.CreateObject("B", &mid);
  Marker& mRoot = Mark(scene, root, "root");
  Marker& mA1 = Mark(scene, a1, "a1");
  Marker& mB = Mark(scene, b, "b");

  EXPECT_EQ(a1.GetBehaviourInParent<Marker>(), &mA1) << "itself first";
  EXPECT_EQ(leaf.GetBehaviourInParent<Marker>(), &mA1) << "nearest parent";
  EXPECT_EQ(mid.GetBehaviourInParent<Marker>(), &mRoot);
  EXPECT_EQ(root.GetBehaviourInChildren<Marker>(), &mRoot) << "itself first";
  // A1 lies one level deeper than B but is met first, because A's whole branch is searched before
  // its sibling B.
  EXPECT_EQ(mid.GetBehaviourInChildren<Marker>(), &mA1) << "depth first";
  EXPECT_EQ(b.GetBehaviourInChildren<Marker>(), &mB);
  // The search only goes down, so the marker on Leaf's parent A1 doesn't count.
  EXPECT_EQ(leaf.GetBehaviourInChildren<Marker>(), nullptr);
}

TEST(SceneLookup, FindFirstAndFindAllSkipInactiveObjectsInSceneOrder) {
  // R1(off)[r1]  R2[r2] > {X(off)[x] > XX[xx], Y[y] > YY[yy], Z[z]}  R3[r3, r3b]
  platform::Scene scene("S");
  SceneObject& r1 = scene.CreateObject("R1");
  SceneObject& r2 = scene.CreateObject("R2");
  SceneObject& x = scene.CreateObject("X", &r2);
  SceneObject& xx = scene.CreateObject("XX", &x);
  SceneObject& y = scene.CreateObject("Y", &r2);
  SceneObject& yy = scene.CreateObject("YY", &y);
  SceneObject& z = scene.CreateObject("Z", &r2);
  SceneObject& r3 = scene.CreateObject("R3");
  Mark(scene, r1, "r1");
  Mark(scene, r2, "r2");
  Mark(scene, x, "x");
  Mark(scene, xx, "xx");
  Mark(scene, y, "y");
  Mark(scene, yy, "yy");
  Mark(scene, z, "z");
  Mark(scene, r3, "r3");
  Mark(scene, r3, "r3b");
  r1.SetActive(false);
  x.SetActive(false);

  std::vector<Marker*> all;
  scene.FindAll(all);
  // R1 is off itself, and XX is skipped because its parent X is off although XX was never
  // switched. YY comes before Z, and two markers on one object keep the order they were added in.
  EXPECT_THAT(Ids(all), ::testing::ElementsAre("r2", "y", "yy", "z", "r3", "r3b"));
  ASSERT_NE(scene.FindFirst<Marker>(), nullptr);
  EXPECT_EQ(scene.FindFirst<Marker>()->id, "r2");

  // Switching R2 off hides its whole branch, Y, YY and Z included, so the next hit is on R3. With
  // R3 off as well there is none, and FindFirst gives null.
  r2.SetActive(false);
  ASSERT_NE(scene.FindFirst<Marker>(), nullptr);
  EXPECT_EQ(scene.FindFirst<Marker>()->id, "r3");
  r3.SetActive(false);
  EXPECT_EQ(scene.FindFirst<Marker>(), nullptr);
}

}  // namespace
}  // namespace platform_test
