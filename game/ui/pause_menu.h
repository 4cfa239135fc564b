#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/describe.h"
#include "platform/ui/widgets.h"

namespace game {

// The settings keys of the sound and music switches: 1 on (the default), 0 off.
inline constexpr const char* kSoundOnKey = "SoundOn";
inline constexpr const char* kMusicOnKey = "MusicOn";

class BackgroundMusic;

// The level's pause menu, on the canvas: offers pausing while the in-game interface shows (the
// pause button calls Pause; the key toggles it; a lost focus pauses), shows the pause panel while
// paused, and keeps the sound and music switches, stored in the settings and applied from the
// level's start.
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
  void ToggleMusic();

  platform::ObjectRef pausePanel;
  platform::ObjectRef inGamePanel;
  platform::Ref<platform::TextLabel> soundLabel;
  platform::Ref<platform::TextLabel> musicLabel;
  platform::Ref<BackgroundMusic> music;
  std::string key = "escape";

 private:
  void Shown(bool nowPaused);
  void ShowSound();
  bool ReadSwitch(const char* key);

  bool paused = false;
  bool soundOn = true;
  bool musicOn = true;
  bool offered_ = false;
};

}  // namespace game
