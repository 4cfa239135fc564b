#pragma once
// Animation controllers driven by named triggers. Each controller carries a small state machine
// declared with it in the scene or template file: its states, the triggers it knows, and the
// transitions between states, each taken on a trigger or after a time in the state. The state it
// is in is what the renderer plays and what tests read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/scene/describe.h"

namespace platform {

class TypeRegistry;

// A transition: from a state ("*" for any state) to another, on a trigger, or, with no trigger,
// once the state has lasted `after` seconds.
struct AnimatorTransition {
  std::string from;
  std::string to;
  std::string trigger;
  float after = 0;
  static void DescribeRecord(RecordBuilder<AnimatorTransition>& r);
};

inline constexpr std::string_view kAnyState = "*";

class Animator : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Animator";
  static void Describe(TypeBuilder<Animator>& t);
  static bool Validate(const Animator& a, std::string& field, std::string& reason);
  static constexpr size_t kMaxTriggers = 64;

  // Room for the dump's list of set triggers, so setting one during play does not allocate.
  Animator() { setTriggers_.reserve(8); }

  // A trigger stays set until a transition takes it or it is reset. Setting one the controller
  // does not declare is a content fault: it is reported on the diagnostics and ignored.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const;

  const std::string& CurrentState() const { return state; }
  double StateTime() const { return stateTime_; }
  // Times a state was entered since the controller was last switched on (the renderer restarts
  // a clip on each entry, even into the same state).
  uint32_t StateEntries() const { return entries_; }

  void OnEnable() override;
  void OnFrame() override;

  std::vector<std::string> states;
  std::string defaultState;
  std::vector<std::string> triggers;
  std::vector<AnimatorTransition> transitions;

 private:
  int32_t TriggerIndex(std::string_view name) const;
  void TraceTrigger(std::string_view name, bool set) const;
  void Enter(const std::string& to);
  // Takes the transitions the set triggers allow from the current state, in declaration order;
  // a bounded number of hops, so a cycle of transitions cannot hang the frame.
  void TakeTriggered();

  std::string state;
  std::vector<std::string> setTriggers_;  // the dump's view of the set flags
  static uint64_t Bit(int32_t i) { return uint64_t{1} << i; }
  bool IsSet(int32_t i) const { return (set_ & Bit(i)) != 0; }
  uint64_t set_ = 0;  // one bit per declared trigger
  double stateTime_ = 0;
  uint32_t entries_ = 0;
};

void RegisterAnimationBehaviours(TypeRegistry& types);

}  // namespace platform
