/*
 * Drives an Animator through small state machines given as JSON and checks which state it lands
 * in, which triggers stay set and what it logs and traces. Load turns the machine into a
 * one-object scene and leaves the animator in anim; after that the tests fire triggers, which act
 * at once, or step the driver for timed transitions. The parameterised half feeds in broken
 * machines and expects the load to fail with a message that leads to the faulty field.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/animation/animator.h"
#include "platform/core/frame_driver.h"
#include "platform/io/json_util.h"
#include "platform/log/log.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/type_registry.h"

namespace {

// A runner's look: it starts running, idles on "isIdle", and a jump returns to running.
constexpr const char* kMachine = R"({
  "states": ["Run", "Idle", "Jump", "Fall"],
  "defaultState": "Run",
  "triggers": ["isIdle", "Starting", "Jumping", "Falling"],
  "transitions": [
    {"from": "Run", "to": "Idle", "trigger": "isIdle"},
    {"from": "Idle", "to": "Run", "trigger": "Starting"},
    {"from": "*", "to": "Jump", "trigger": "Jumping"},
    {"from": "Jump", "to": "Run", "after": 0.5},
    {"from": "Run", "to": "Fall", "trigger": "Falling"}
  ]})";

// Holds a frame driver with the log and trace provided as services, and collects their output as
// plain strings. The services are set up before Load, so they are in place when the animator is
// created.
class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RegisterAnimationBehaviours(types);
    driver.services.Provide<platform::Log>(&log);
    driver.services.Provide<platform::Trace>(&trace);
    log.SetWarningOut([this](const std::string& w) { warnings.push_back(w); });
    trace.SetSink([this](const std::string& line) { events.push_back(line); });
  }

  // Pastes the fields as raw JSON into a scene with the single object "Look". On failure it
  // returns false with the reason in error, and anim stays as it was, null in a new fixture. The
  // animator belongs to the scene, so anim is only borrowed.
  bool Load(const std::string& fields, std::string& error) {
    platform::Json doc;
    if (!platform::ParseJson(
            R"({"objects": [{"name": "Look", "behaviours": [{"type": "Animator", "fields": )" +
                fields + "}]}]}",
            doc, error))
      return false;
    platform::SceneLoader loader(platform::ContentRoot("."), types);
    if (!loader.LoadSceneJson(doc, "look.json", driver.scene, library, error)) return false;
    driver.scene.ReleaseMoments();
    anim = driver.scene.FindObject("Look")->GetBehaviour<platform::Animator>();
    return true;
  }

  platform::TypeRegistry types;
  platform_test::FrameDriver driver;
  platform::Trace trace;
  // Declared after trace because its initialiser uses it, and members are initialised in
  // declaration order.
  platform::Log log{trace};
  platform::TemplateLibrary library;
  platform::Animator* anim = nullptr;
  std::vector<std::string> warnings, events;
};

TEST_F(AnimatorTest, TriggersMoveThroughTheMachineAndWaitUntilTheyApply) {
  std::string error;
  ASSERT_TRUE(Load(kMachine, error)) << error;
  EXPECT_EQ(anim->CurrentState(), "Run");

  // "Starting" does nothing from Run, so it stays set; "isIdle" goes to Idle, where the waiting
  // "Starting" applies at once: the run resumes.
  anim->SetTrigger("Starting");
  EXPECT_EQ(anim->CurrentState(), "Run");
  EXPECT_TRUE(anim->IsTriggerSet("Starting"));
  anim->SetTrigger("isIdle");
  EXPECT_EQ(anim->CurrentState(), "Run");
  EXPECT_FALSE(anim->IsTriggerSet("Starting"));
  EXPECT_FALSE(anim->IsTriggerSet("isIdle"));

  // A reset trigger is gone: idle stays idle.
  anim->SetTrigger("isIdle");
  EXPECT_EQ(anim->CurrentState(), "Idle");
  // "Falling" leaves Run alone, so in Idle it would wait. Without the reset, the return to Run on
  // "Starting" would carry straight on to Fall.
  anim->SetTrigger("Falling");
  anim->ResetTrigger("Falling");
  anim->SetTrigger("Starting");
  EXPECT_EQ(anim->CurrentState(), "Run");
  EXPECT_FALSE(anim->IsTriggerSet("Falling"));
}

TEST_F(AnimatorTest, AnyStateTransitionAndTimedReturnLandOnTheRightFrame) {
  std::string error;
  ASSERT_TRUE(Load(kMachine, error)) << error;
  anim->SetTrigger("isIdle");
  // The "*" transition applies from Idle too, so the jump needs no way back through Run first.
  anim->SetTrigger("Jumping");
  EXPECT_EQ(anim->CurrentState(), "Jump");
  // 0.5 s at 60 frames per second: still jumping after 29 frames, running after the 30th.
  driver.Steps(29);
  EXPECT_EQ(anim->CurrentState(), "Jump");
  driver.Step();
  EXPECT_EQ(anim->CurrentState(), "Run");
  // A jump during a jump starts it over.
  anim->SetTrigger("Jumping");
  // 20 frames, a new jump, then 20 more make 40 since the first trigger, past the 30 of the timed
  // return. Still being in Jump shows that the second trigger restarted the clock, which now
  // stands at 20.
  driver.Steps(20);
  anim->SetTrigger("Jumping");
  driver.Steps(20);
  EXPECT_EQ(anim->CurrentState(), "Jump");
  EXPECT_EQ(anim->StateEntries(), 6u);  // Run (the enable), Idle, Jump, Run, Jump, Jump
}

TEST_F(AnimatorTest, SwitchedOnAgainStartsOverAndForgetsTriggers) {
  std::string error;
  ASSERT_TRUE(Load(kMachine, error)) << error;
  // Leaves the default state first, as starting over could not be told from staying put in Run.
  anim->SetTrigger("isIdle");
  ASSERT_EQ(anim->CurrentState(), "Idle");
  anim->GetObject().SetActive(false);
  anim->SetTrigger("Jumping");  // kept while off, then cleared by the start-over
  EXPECT_EQ(anim->CurrentState(), "Idle");
  anim->GetObject().SetActive(true);
  EXPECT_EQ(anim->CurrentState(), "Run");
  EXPECT_FALSE(anim->IsTriggerSet("Jumping"));
}

TEST_F(AnimatorTest, UnknownTriggerIsReportedAndTracedButChangesNothing) {
  std::string error;
  ASSERT_TRUE(Load(kMachine, error)) << error;
  // Drops what loading traced, so the search below sees just the events of the two triggers.
  events.clear();
  anim->SetTrigger("Dancing");
  EXPECT_EQ(anim->CurrentState(), "Run");
  // Counted before the known trigger is fired, so the one warning belongs to "Dancing".
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Look"), std::string::npos);
  EXPECT_NE(warnings[0].find("'Dancing'"), std::string::npos);
  anim->SetTrigger("isIdle");
  bool sawTrigger = false, sawState = false;
  for (const std::string& e : events) {
    // Both parts must stand in the same line; an event of the right kind about another trigger
    // does not count.
    sawTrigger |= e.find(R"("event":"trigger")") != std::string::npos &&
                  e.find(R"("name":"isIdle")") != std::string::npos;
    sawState |= e.find(R"("event":"state")") != std::string::npos &&
                e.find(R"("state":"Idle")") != std::string::npos;
  }
  EXPECT_TRUE(sawTrigger);
  EXPECT_TRUE(sawState);
}

TEST_F(AnimatorTest, CycleOfTriggeredTransitionsEnds) {
  std::string error;
  ASSERT_TRUE(Load(R"({"states": ["A", "B"], "defaultState": "A", "triggers": ["go", "back"],
      "transitions": [{"from": "A", "to": "B", "trigger": "go"},
                      {"from": "B", "to": "A", "trigger": "back"}]})",
                   error))
      << error;
  // "back" leaves B alone, so it waits in A until "go" arrives. Each transition uses up its
  // trigger, which is what stops the chain after two moves instead of going round for ever.
  anim->SetTrigger("back");
  anim->SetTrigger("go");
  EXPECT_EQ(anim->CurrentState(), "A");  // A -> B on "go", then B -> A on the waiting "back"
  EXPECT_FALSE(anim->IsTriggerSet("go"));
  EXPECT_FALSE(anim->IsTriggerSet("back"));
}

// One broken machine with the field path and the reason its error must contain. PrintTo makes a
// failing case print its name rather than raw bytes.
struct BadMachine {
  const char* name;
  const char* fields;
  const char* location;
  const char* reason;
  friend void PrintTo(const BadMachine& c, std::ostream* os) { *os << c.name; }
};

// Takes Load from the fixture and the case from the parameter interface.
class BadMachineTest : public AnimatorTest, public ::testing::WithParamInterface<BadMachine> {};

// The message has to carry the file, the path of the field and the reason, so that whoever edits
// the content can find the spot. The texts are searched for as parts, which leaves the wording
// around them free.
TEST_P(BadMachineTest, IsRefusedNamingTheField) {
  std::string error;
  EXPECT_FALSE(Load(GetParam().fields, error));
  EXPECT_NE(error.find("look.json"), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().location), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

// List entries are named by their index from zero: of the two equal states, the second one,
// /fields/states/1, is blamed. The machines are otherwise complete, so that one rule is broken in
// each. The lambda's names become part of the test names and so must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadMachineTest,
    ::testing::Values(BadMachine{"DefaultNotAState", R"({"states": ["A"], "defaultState": "B"})",
                                 "/fields/defaultState", "not one of the states"},
                      BadMachine{"DuplicateState", R"({"states": ["A", "A"], "defaultState": "A"})",
                                 "/fields/states/1", "unique"},
                      BadMachine{"UnknownTarget",
                                 R"({"states": ["A"], "defaultState": "A", "triggers": ["t"],
                       "transitions": [{"from": "A", "to": "Z", "trigger": "t"}]})",
                                 "/fields/transitions/0", "unknown state 'Z'"},
                      BadMachine{"UndeclaredTrigger",
                                 R"({"states": ["A", "B"], "defaultState": "A",
                       "transitions": [{"from": "A", "to": "B", "trigger": "t"}]})",
                                 "/fields/transitions/0", "undeclared trigger 't'"},
                      BadMachine{"NeitherTriggerNorTime",
                                 R"({"states": ["A", "B"], "defaultState": "A",
                       "transitions": [{"from": "A", "to": "B"}]})",
                                 "/fields/transitions/0", "needs a trigger or a time"},
                      BadMachine{"TimedFromAnyState",
                                 R"({"states": ["A", "B"], "defaultState": "A",
                       "transitions": [{"from": "*", "to": "B", "after": 1}]})",
                                 "/fields/transitions/0", "must leave a named state"}),
    [](const ::testing::TestParamInfo<BadMachine>& i) { return std::string(i.param.name); });

}  // namespace
