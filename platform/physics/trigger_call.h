#pragma once
// Calls a bound operation when a collider of a given tag enters this object's trigger: how a
// level designer makes something happen as the character passes (a tree bursting its leaves).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/scene/call_binding.h"
#include "platform/scene/describe.h"

namespace platform {

class TriggerCall : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TriggerCall";
  static void Describe(TypeBuilder<TriggerCall>& t);

  void OnTriggerEnter(Collider& other) override;

  std::string tag = "Player";
  CallBinding onEnter;
  bool once = true;
  int32_t calls = 0;
};

}  // namespace platform
