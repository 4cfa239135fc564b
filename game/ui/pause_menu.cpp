/*
 * Ties the pause panel to PauseControl and keeps the sound and music switches in step with
 * SettingsStore. Pause and Resume only send requests; the panel follows through the Shown callback
 * that OnEnable registers. Each toggle flips its member, stores it, applies it and refreshes the
 * labels. The offered_ flag tells whether an offer to PauseControl still stands, so that OnFrame
 * and OnDisable do not both withdraw it.
 */
#include "game/ui/pause_menu.h"

#include "game/ui/background_music.h"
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
  t.Field("musicLabel", &PauseMenu::musicLabel).Required().Help("Says whether music is on.");
  t.Field("music", &PauseMenu::music)
      .Required()
      .Help("The level's music, which the switch turns on and off.");
  t.Field("key", &PauseMenu::key).Help("Toggles the pause; empty: no key.");
  t.State("paused", &PauseMenu::paused);
  t.State("soundOn", &PauseMenu::soundOn);
  t.State("musicOn", &PauseMenu::musicOn);
  t.Operation("Pause", &PauseMenu::Pause);
  t.Operation("Resume", &PauseMenu::Resume);
  t.Operation("ToggleSound", &PauseMenu::ToggleSound);
  t.Operation("ToggleMusic", &PauseMenu::ToggleMusic);
}

bool PauseMenu::ReadSwitch(const char* key) {
  // A key that was never stored reads as 1, so both switches begin on.
  const int32_t stored = Service<platform::SettingsStore>().GetInt(key, 1);
  if (stored != 0 && stored != 1)
    Service<platform::Log>().Warning("stored \"" + std::string(key) + "\" is " +
                                     std::to_string(stored) + ", neither 0 nor 1; it stays on");
  // Any value but 0 counts as on: a stored 7 logs the warning and returns true.
  return stored != 0;
}

void PauseMenu::OnCreate() {
  soundOn = ReadSwitch(kSoundOnKey);
  musicOn = ReadSwitch(kMusicOnKey);
  Service<platform::SoundSwitch>().SetOn(soundOn);
  // If the music has not had its first activation yet, this only records the choice, and
  // BackgroundMusic acts on it when it becomes active.
  if (BackgroundMusic* m = music.Get()) m->SetOn(musicOn);
  ShowSound();
}

void PauseMenu::OnEnable() {
  // The callback captures this, so the offer must not outlive the menu's enabled time; OnDisable
  // takes it back.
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

// Reached through PauseControl's callback, so the panel also follows pauses that did not come from
// Pause, such as one made with the key.
void PauseMenu::Shown(bool nowPaused) {
  paused = nowPaused;
  pausePanel->SetActive(nowPaused);
}

void PauseMenu::ToggleSound() {
  soundOn = !soundOn;
  // Stores 1 or 0, the two values that ReadSwitch accepts without a warning.
  Service<platform::SettingsStore>().SetInt(kSoundOnKey, soundOn ? 1 : 0);
  Service<platform::SoundSwitch>().SetOn(soundOn);
  ShowSound();
}

void PauseMenu::ToggleMusic() {
  musicOn = !musicOn;
  Service<platform::SettingsStore>().SetInt(kMusicOnKey, musicOn ? 1 : 0);
  if (BackgroundMusic* m = music.Get()) m->SetOn(musicOn);
  ShowSound();
}

// Rewrites both labels from the members, so these must be updated before the call.
void PauseMenu::ShowSound() {
  if (platform::TextLabel* l = soundLabel.Get()) l->text = soundOn ? "Sound: on" : "Sound: off";
  if (platform::TextLabel* l = musicLabel.Get()) l->text = musicOn ? "Music: on" : "Music: off";
}

}  // namespace game
