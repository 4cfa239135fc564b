#pragma once
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/describe.h"
#include "platform/ui/widgets.h"

namespace game {

// The steering hint says what to do before the run: once the character runs it fades away
// over fadeSeconds, and stays gone. Only its opacity changes; its pulse goes on unseen.
class HintFade : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "HintFade";
  static void Describe(platform::TypeBuilder<HintFade>& t);

  void OnFirstActive() override;
  void OnFrame() override;

  platform::Ref<platform::TextLabel> label;
  float fadeSeconds = 0.4f;

 private:
  float opacity = 1;  // of the label's own alpha
  float startAlpha = 1;
};

}  // namespace game
