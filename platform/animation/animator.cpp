/*
 * Runs a state machine over named states, moved on by triggers or by time spent in a state.
 * Setting a trigger on an active controller follows matching transitions at once, while timed ones
 * are checked each frame; both go through Enter, which restarts the state's clock. The raised
 * triggers are held twice, as bits in set_ and as names in setTriggers_, and the two must change
 * together.
 */
#include "platform/animation/animator.h"

#include <algorithm>

#include "platform/animation/pose_rig.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/io/json_util.h"
#include "platform/log/log.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/type_registry.h"

namespace platform {

void AnimatorTransition::DescribeRecord(RecordBuilder<AnimatorTransition>& r) {
  r.Field("from", &AnimatorTransition::from);
  r.Field("to", &AnimatorTransition::to);
  r.Field("trigger", &AnimatorTransition::trigger);
  r.Field("after", &AnimatorTransition::after);
}

void Animator::Describe(TypeBuilder<Animator>& t) {
  t.Field("states", &Animator::states).Help("The states, by name.");
  t.Field("defaultState", &Animator::defaultState)
      .Help("Where the controller starts, and starts again each time it is switched on.");
  t.Field("triggers", &Animator::triggers).Help("The trigger names the transitions use.");
  t.Field("transitions", &Animator::transitions);
  t.State("state", &Animator::state);
  t.State("setTriggers", &Animator::setTriggers_);
}

namespace {

bool Contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

// Stops at the first fault, with field naming the entry: states a, b, a fail at "states/2". The
// transition loop fills field before its checks, so it is cleared again on success.
bool Animator::Validate(const Animator& a, std::string& field, std::string& reason) {
  for (size_t i = 0; i < a.states.size(); ++i) {
    if (a.states[i].empty() || a.states[i] == kAnyState ||
        std::find(a.states.begin(), a.states.begin() + i, a.states[i]) != a.states.begin() + i) {
      field = "states/" + std::to_string(i);
      reason = "state names must be non-empty, not \"*\" and unique: '" + a.states[i] + "'";
      return false;
    }
  }
  if (a.triggers.size() > kMaxTriggers) {
    field = "triggers";
    reason = "at most " + std::to_string(kMaxTriggers) + " triggers";
    return false;
  }
  // A controller without states must leave defaultState empty too; OnEnable then enters nothing.
  if (a.states.empty() ? !a.defaultState.empty() : !Contains(a.states, a.defaultState)) {
    field = "defaultState";
    reason = "defaultState '" + a.defaultState + "' is not one of the states";
    return false;
  }
  for (size_t i = 0; i < a.transitions.size(); ++i) {
    const AnimatorTransition& t = a.transitions[i];
    field = "transitions/" + std::to_string(i);
    if (t.from != kAnyState && !Contains(a.states, t.from)) {
      reason = "transition from an unknown state '" + t.from + "'";
      return false;
    }
    if (!Contains(a.states, t.to)) {
      reason = "transition to an unknown state '" + t.to + "'";
      return false;
    }
    if (!t.trigger.empty() && !Contains(a.triggers, t.trigger)) {
      reason = "transition on an undeclared trigger '" + t.trigger + "'";
      return false;
    }
    // Written as a negation so that NaN is refused along with zero and negative times.
    if (t.trigger.empty() && !(t.after > 0)) {
      reason = "a transition needs a trigger or a time 'after' above 0";
      return false;
    }
    // OnFrame compares from with the state's name literally, and no state may be called "*", so
    // such a transition could never fire.
    if (t.trigger.empty() && t.from == kAnyState) {
      reason = "a timed transition must leave a named state";
      return false;
    }
  }
  field.clear();
  return true;
}

int32_t Animator::TriggerIndex(std::string_view name) const {
  for (size_t i = 0; i < triggers.size(); ++i)
    if (triggers[i] == name) return static_cast<int32_t>(i);
  return -1;
}

void Animator::TraceTrigger(std::string_view name, bool set) const {
  Trace* trace = GetScene().GetServices().Find<Trace>();
  if (trace && trace->Enabled())
    trace->Emit({{"event", "trigger"},
                 {"animator", GetObject().Path()},
                 {"name", std::string(name)},
                 {"set", set}});
}

void Animator::SetTrigger(std::string_view name) {
  const int32_t i = TriggerIndex(name);
  // Traced before the index is checked, so unknown names show up in the trace as well.
  TraceTrigger(name, true);
  if (i < 0) {
    if (Log* log = GetScene().GetServices().Find<Log>())
      log->Warning("animation controller " + GetObject().Path() + " has no trigger '" +
                   std::string(name) + "'");
    return;
  }
  // Setting a trigger that is already up adds no second name, so one erase is enough to take it
  // down.
  if (!IsSet(i)) {
    set_ |= Bit(i);
    setTriggers_.push_back(triggers[i]);
  }
  // A switched-off controller keeps the flag; it is cleared when it is switched on again.
  if (ActiveAndEnabled()) TakeTriggered();
}

void Animator::ResetTrigger(std::string_view name) {
  const int32_t i = TriggerIndex(name);
  TraceTrigger(name, false);
  // The IsSet test also protects the erase below, which needs the name to be in the list.
  if (i < 0 || !IsSet(i)) return;
  set_ &= ~Bit(i);
  setTriggers_.erase(std::find(setTriggers_.begin(), setTriggers_.end(), triggers[i]));
}

bool Animator::IsTriggerSet(std::string_view name) const {
  const int32_t i = TriggerIndex(name);
  return i >= 0 && IsSet(i);
}

void Animator::Enter(const std::string& to) {
  state = to;
  stateTime_ = 0;
  ++entries_;
  Trace* trace = GetScene().GetServices().Find<Trace>();
  if (trace && trace->Enabled())
    trace->Emit({{"event", "state"}, {"animator", GetObject().Path()}, {"state", state}});
}

void Animator::TakeTriggered() {
  // Each hop uses up a different trigger named by some transition, so there can be no more hops
  // than transitions; the one extra pass finds nothing and returns.
  const size_t maxHops = transitions.size() + 1;
  for (size_t hop = 0; hop < maxHops; ++hop) {
    const AnimatorTransition* taken = nullptr;
    int32_t trigger = -1;
    // The order of the transitions decides, not the order in which triggers were set: the first
    // match wins, even if its from is "*" and a later one names the current state.
    for (const AnimatorTransition& t : transitions) {
      if (t.trigger.empty() || (t.from != kAnyState && t.from != state)) continue;
      const int32_t i = TriggerIndex(t.trigger);
      if (i >= 0 && IsSet(i)) {
        taken = &t;
        trigger = i;
        break;
      }
    }
    if (!taken) return;
    // Only the trigger taken is lowered; others stay up and may match from the next state.
    set_ &= ~Bit(trigger);
    setTriggers_.erase(std::find(setTriggers_.begin(), setTriggers_.end(), triggers[trigger]));
    Enter(taken->to);
  }
}

void Animator::OnEnable() {
  // Switched on, a controller starts over, as a model shown again plays from its start.
  set_ = 0;
  setTriggers_.clear();
  // Zeroed before Enter, so entering the default state counts as the first entry.
  entries_ = 0;
  if (!defaultState.empty()) Enter(defaultState);
}

void Animator::OnFrame() {
  stateTime_ += FrameTime();
  for (const AnimatorTransition& t : transitions) {
    // Summed frame times fall just short of round figures, as for tweens.
    if (!t.trigger.empty() || t.from != state || stateTime_ + kTimeTolerance < t.after) continue;
    // The overshoot is dropped: with after at 0.5 and the clock at 0.52, the new state starts from
    // 0, not 0.02.
    Enter(t.to);
    // A trigger left up because the old state had no use for it may apply to the new one.
    TakeTriggered();
    // Ends the walk because state has changed, so at most one timed transition is taken per frame.
    return;
  }
}

void RegisterAnimationBehaviours(TypeRegistry& types) {
  types.Register<Animator>();
  types.Register<PoseRig>();
}

}  // namespace platform
