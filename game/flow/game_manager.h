#pragma once
#include <cstdint>
#include <string_view>

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/describe.h"
#include "platform/sequence/sequence.h"
#include "platform/ui/widgets.h"

namespace game {

// The level's manager: reports the start, keeps playText pulsing, and settles the outcome once.
class GameManager : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "GameManager";
  static void Describe(platform::TypeBuilder<GameManager>& t);

  // The single instance; the last one created wins.
  static platform::Ref<GameManager> gm;

  void OnCreate() override;
  void OnFirstActive() override;

  void ContinueButton();
  void RestartLevel();
  void Win();
  void Lose();

  platform::ObjectRef winPanel;
  platform::ObjectRef losePanel;
  platform::ObjectRef inGamePanel;
  platform::Ref<platform::AudioSource> sound;
  const platform::AudioClip* winSound = nullptr;
  const platform::AudioClip* loseSound = nullptr;
  platform::Ref<platform::TextLabel> playText;

  // True once the outcome's panel is on screen (the end of WinDelay or LoseDelay).
  bool Settled() const { return settled_; }

 private:
  void LoadScene();
  platform::Sequence WinDelay();
  platform::Sequence LoseDelay();

  int32_t level = 0;
  int32_t counter_ = 0;  // the counter as last read or stored by this manager
  bool isFinish = false;
  bool settled_ = false;
};

}  // namespace game
