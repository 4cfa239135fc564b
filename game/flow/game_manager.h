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
class GameManager : public host::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "GameManager";
  static void Describe(host::TypeBuilder<GameManager>& t);

  // The single instance; the last one created wins.
  static host::Ref<GameManager> gm;

  void OnCreate() override;
  void OnFirstActive() override;

  void ContinueButton();
  void RestartLevel();
  void Win();
  void Lose();

  host::ObjectRef winPanel;
  host::ObjectRef losePanel;
  host::ObjectRef inGamePanel;
  host::Ref<host::AudioSource> sound;
  const host::AudioClip* winSound = nullptr;
  const host::AudioClip* loseSound = nullptr;
  host::Ref<host::TextLabel> playText;

  // True once the outcome's panel is on screen (the end of WinDelay or LoseDelay).
  bool Settled() const { return settled_; }

 private:
  void LoadScene();
  host::Sequence WinDelay();
  host::Sequence LoseDelay();

  int32_t level = 0;
  int32_t counter_ = 0;  // the counter as last read or stored by this manager
  bool isFinish = false;
  bool settled_ = false;
};

}  // namespace game
