#pragma once
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/describe.h"
#include "platform/ui/widgets.h"

namespace game {

// The end panels say how the run went. Won: one to three stars from the final score, the
// finale reached and the level's number. Lost: what stopped the character. Filled in once, as
// its panel comes up.
class OutcomeReport : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "OutcomeReport";
  static void Describe(platform::TypeBuilder<OutcomeReport>& t);

  void OnFrame() override;

  // Stars for a win ending at a score: 1 below 60, 2 below 80, else 3.
  static int StarsFor(int balance);

  platform::ObjectRef winPanel;
  platform::ObjectRef losePanel;
  platform::Ref<platform::TextLabel> stars;
  platform::Ref<platform::TextLabel> winDetail;
  platform::Ref<platform::TextLabel> loseDetail;

 private:
  void FillWin();
  void FillLose();

  bool filled = false;
  int shownStars = 0;
};

}  // namespace game
