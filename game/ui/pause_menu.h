#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/describe.h"
#include "platform/ui/widgets.h"

namespace game {

// The settings key of the sound switch: 1 on (the default), 0 off.
inline constexpr const char* kSoundOnKey = "SoundOn";

// The level's pause menu, on the canvas: offers pausing while the in-game interface shows (the
// pause button calls Pause; the key toggles it; a lost focus pauses), shows the pause panel while
// paused, and keeps the sound switch, stored in the settings and applied from the level's start.
class PauseMenu : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "PauseMenu";
  static void Describe(platform::TypeBuilder<PauseMenu>& t);

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;

  void Pause();
  void Resume();
  void ToggleSound();

  platform::ObjectRef pausePanel;
  platform::ObjectRef inGamePanel;
  platform::Ref<platform::TextLabel> soundLabel;
  std::string key = "escape";

 private:
  void Shown(bool nowPaused);
  void ShowSound();

  bool paused = false;
  bool soundOn = true;
  bool offered_ = false;
};

}  // namespace game
