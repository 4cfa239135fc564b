/*
 * Starts, stops and blends a two-layer loop through the scene's AudioOutput. The flag on holds
 * what the switch asks for, while playing says that Start has gone through and not been undone.
 * First activation, re-enabling and the switch all lead to Start, but only once ready_ is set;
 * from then on OnFrame passes changes of mood to the output.
 */
#include "game/ui/background_music.h"

#include "game/world/nature_controller.h"
#include "platform/scene/type_builder.h"

namespace game {

void BackgroundMusic::Describe(platform::TypeBuilder<BackgroundMusic>& t) {
  t.Field("healthyClip", &BackgroundMusic::healthyClip)
      .Required()
      .Help("The loop heard in a healthy world.");
  t.Field("pollutedClip", &BackgroundMusic::pollutedClip)
      .Required()
      .Help("The same loop, darker, heard in a polluted one; as long as the healthy one.");
  t.Field("volume", &BackgroundMusic::volume)
      .Range(0, 1)
      .Help("The music's level; the effects play at their source's, well above it.");
  t.State("on", &BackgroundMusic::on);
  t.State("playing", &BackgroundMusic::playing);
  t.State("mood", &BackgroundMusic::mood);
}

float BackgroundMusic::WorldMood() const {
  // A level without a world mood (none to follow) plays the healthy layer.
  const NatureController* n = NatureController::shared.Get();
  return n ? n->startVal : 1.0f;
}

void BackgroundMusic::OnFirstActive() {
  ready_ = true;
  // A SetOn that came before this point only stored its flag, so the choice takes effect here.
  if (on) Start();
}

void BackgroundMusic::Start() {
  // Repeated calls do nothing while playing, and both clips must be present because they are
  // dereferenced below.
  if (playing || !healthyClip || !pollutedClip) return;
  // Taken before the start so that OnFrame does not see the opening mood as a change.
  mood = WorldMood();
  if (auto* out = GetScene().GetServices().Find<platform::AudioOutput>())
    out->StartMusic(*healthyClip, *pollutedClip, volume, mood);
  playing = true;
}

void BackgroundMusic::OnFrame() {
  if (!playing) return;
  const float now = WorldMood();
  if (now == mood) return;
  mood = now;
  if (auto* out = GetScene().GetServices().Find<platform::AudioOutput>()) out->SetMusicMood(mood);
}

void BackgroundMusic::OnEnable() {
  if (ready_ && on) Start();
}

void BackgroundMusic::OnDisable() {
  // The switch stays as it is; only the sound goes (with its scene, too).
  if (!playing) return;
  playing = false;
  if (auto* out = GetScene().GetServices().Find<platform::AudioOutput>()) out->StopMusic();
}

void BackgroundMusic::SetOn(bool wanted) {
  on = wanted;
  if (on) {
    // While disabled only the flag is kept; OnEnable starts the music later.
    if (ready_ && ActiveAndEnabled()) Start();
    return;
  }
  if (!playing) return;
  playing = false;
  if (auto* out = GetScene().GetServices().Find<platform::AudioOutput>()) out->StopMusic();
}

}  // namespace game
