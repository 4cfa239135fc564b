#pragma once
#include <string_view>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"
#include "platform/scene/describe.h"

namespace game {

// The level's background music: two layers of one loop, healthy and polluted, that follow the
// world's mood as its colours do (a change of mood crossfades them over the world's own second).
// The pause menu's music switch turns it on and off; it goes with its scene.
class BackgroundMusic : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "BackgroundMusic";
  static void Describe(platform::TypeBuilder<BackgroundMusic>& t);

  void OnEnable() override;
  void OnFirstActive() override;
  void OnFrame() override;
  void OnDisable() override;

  // Off stops the music at once; on starts it, from the level's start if it has not begun yet.
  void SetOn(bool on);
  bool On() const { return on; }

  const platform::AudioClip* healthyClip = nullptr;
  const platform::AudioClip* pollutedClip = nullptr;
  float volume = 0.3f;

 private:
  float WorldMood() const;
  void Start();

  bool on = true;
  bool playing = false;
  bool ready_ = false;  // first active: the world's mood is there to follow
  float mood = 1;
};

}  // namespace game
