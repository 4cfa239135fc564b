#pragma once
// Calls a bound operation when a collider of a given tag enters this object's trigger: how a
// level designer makes something happen as the character passes (a tree bursting its leaves).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/scene/call_binding.h"
#include "platform/scene/fields.h"

namespace host {

class TriggerCall : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TriggerCall";
  static void Describe(TypeBuilder<TriggerCall>& t) {
    t.Field("tag", &TriggerCall::tag).Help("The tag of what sets it off; empty: anything.");
    t.Field("onEnter", &TriggerCall::onEnter).Required();
    t.Field("once", &TriggerCall::once).Help("Only the first entry calls.");
    t.State("calls", &TriggerCall::calls);
  }

  void OnTriggerEnter(Collider& other) override;

  std::string tag = "Player";
  CallBinding onEnter;
  bool once = true;
  int32_t calls = 0;
};

}  // namespace host
