#include "game/ui/pause_menu.h"

#include "platform/core/scene_object.h"
#include "platform/frame/pause.h"
#include "platform/log/log.h"
#include "platform/scene/type_builder.h"
#include "platform/settings/settings_store.h"

namespace game {

void PauseMenu::Describe(platform::TypeBuilder<PauseMenu>& t) {
  t.Field("pausePanel", &PauseMenu::pausePanel).Required().Help("Shown while paused.");
  t.Field("inGamePanel", &PauseMenu::inGamePanel)
      .Required()
      .Help("Pausing is offered while it shows.");
  t.Field("soundLabel", &PauseMenu::soundLabel).Required().Help("Says whether sound is on.");
  t.Field("key", &PauseMenu::key).Help("Toggles the pause; empty: no key.");
  t.State("paused", &PauseMenu::paused);
  t.State("soundOn", &PauseMenu::soundOn);
  t.Operation("Pause", &PauseMenu::Pause);
  t.Operation("Resume", &PauseMenu::Resume);
  t.Operation("ToggleSound", &PauseMenu::ToggleSound);
}

void PauseMenu::OnCreate() {
  auto& settings = Service<platform::SettingsStore>();
  const int32_t stored = settings.GetInt(kSoundOnKey, 1);
  if (stored != 0 && stored != 1)
    Service<platform::Log>().Warning("stored \"" + std::string(kSoundOnKey) + "\" is " +
                                     std::to_string(stored) + ", neither 0 nor 1; sound stays on");
  soundOn = stored != 0;
  Service<platform::SoundSwitch>().SetOn(soundOn);
  ShowSound();
}

void PauseMenu::OnEnable() {
  Service<platform::PauseControl>().Offer(key, [this](bool nowPaused) { Shown(nowPaused); });
  offered_ = true;
}

void PauseMenu::OnDisable() {
  if (!offered_) return;
  offered_ = false;
  Service<platform::PauseControl>().Withdraw();
}

void PauseMenu::OnFrame() {
  // Once the outcome replaces the in-game interface there is nothing left to pause.
  if (offered_ && !inGamePanel->ActiveInScene()) {
    offered_ = false;
    Service<platform::PauseControl>().Withdraw();
  }
}

void PauseMenu::Pause() {
  Service<platform::PauseControl>().Pause(platform::PauseControl::Reason::kMenu);
}

void PauseMenu::Resume() {
  Service<platform::PauseControl>().Resume(platform::PauseControl::Reason::kMenu);
}

void PauseMenu::Shown(bool nowPaused) {
  paused = nowPaused;
  pausePanel->SetActive(nowPaused);
}

void PauseMenu::ToggleSound() {
  soundOn = !soundOn;
  Service<platform::SettingsStore>().SetInt(kSoundOnKey, soundOn ? 1 : 0);
  Service<platform::SoundSwitch>().SetOn(soundOn);
  ShowSound();
}

void PauseMenu::ShowSound() {
  if (platform::TextLabel* l = soundLabel.Get()) l->text = soundOn ? "Sound: on" : "Sound: off";
}

}  // namespace game
