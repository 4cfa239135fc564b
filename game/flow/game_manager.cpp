/*
 * Carries a level from its start report to its outcome and stores the progress when the player
 * continues. OnCreate publishes the instance and reads the counter. Win and Lose share isFinish,
 * so the first call decides, and each starts a sequence that hides the in-game panel, waits,
 * reports the result and shows its own panel. ContinueButton must store the counter before
 * LoadScene, because the scene choice reads it back from the settings.
 */
#include "game/flow/game_manager.h"

#include <string>

#include "game/flow/level_counter.h"
#include "game/runner/player_move.h"
#include "platform/analytics/analytics.h"
#include "platform/log/log.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/type_builder.h"
#include "platform/settings/settings_store.h"
#include "platform/tween/tween.h"

namespace game {

void GameManager::Describe(platform::TypeBuilder<GameManager>& t) {
  t.State("level", &GameManager::level);
  t.Field("winPanel", &GameManager::winPanel).Required();
  t.Field("losePanel", &GameManager::losePanel).Required();
  t.Field("inGamePanel", &GameManager::inGamePanel).Required();
  t.State("isFinish", &GameManager::isFinish);
  t.Field("sound", &GameManager::sound).Required();
  t.Field("winSound", &GameManager::winSound).Required();
  t.Field("loseSound", &GameManager::loseSound).Required();
  t.Field("playText", &GameManager::playText).Required();
  t.Operation("ContinueButton", &GameManager::ContinueButton);
  t.Operation("RestartLevel", &GameManager::RestartLevel);
  t.Operation("Win", &GameManager::Win);
  t.Operation("Lose", &GameManager::Lose);
}

platform::Ref<GameManager> GameManager::gm;

void GameManager::OnCreate() {
  gm = this;
  level = ReadLevelCounter(*this);
  counter_ = level;
  Service<platform::Analytics>().LevelStarted("level");
}

void GameManager::OnFirstActive() {
  platform::SceneObject& text = playText->GetObject();
  platform::Vec3 s = text.GetNode().LocalScale();
  // The target is relative to the label's own scale: one authored at 0.5 pulses between 0.5 and
  // 0.6.
  Service<platform::Tweener>()
      .Scale(text, platform::Vec3{1.2f * s.x, 1.2f * s.y, 1.2f * s.z}, 1.0f)
      .SetLoopPingPong()
      .SetEase(platform::Ease::kInCubic);
}

void GameManager::ContinueButton() {
  // From the counter, not from `level`: once a scene choice has run, `level` holds a wrapped
  // index, and adding 1 to that would store a smaller counter on a second press.
  counter_ += 1;
  // With counter_ raised from 7 to 8, 8 is stored; LoadScene then overwrites level with 7 or its
  // wrapped index, while counter_ stays 8.
  level = counter_;
  Service<platform::SettingsStore>().SetInt(kPlayerLevelKey, level);
  LoadScene();
}

void GameManager::LoadScene() {
  ChooseLevelScene(*this, level);
}

void GameManager::RestartLevel() {
  auto& scenes = Service<platform::SceneManager>();
  // The stored counter is untouched, so a restart repeats the same level.
  scenes.LoadScene(scenes.ActiveSceneIndex());
}

void GameManager::Win() {
  if (isFinish) return;
  // Raised before the wait, so a Lose arriving during that second is ignored; settled_ follows
  // only once the panel shows.
  isFinish = true;
  platform::BeginSequence(*this, WinDelay());
}

void GameManager::Lose() {
  if (isFinish) return;
  isFinish = true;
  platform::BeginSequence(*this, LoseDelay());
}

platform::Sequence GameManager::WinDelay() {
  inGamePanel->SetActive(false);
  co_await platform::WaitSeconds{1};
  float score = 0;
  // Looked up after the wait, so the score is the balance at that moment.
  if (PlayerMove* player = PlayerMove::player.Get()) {
    score = static_cast<float>(player->balance);
  } else {
    Service<platform::Log>().Warning("no PlayerMove in the scene: the won level reports score 0");
  }
  Service<platform::Analytics>().LevelFinished(true, score, std::to_string(level), {});
  sound->PlayOneShot(winSound);
  winPanel->SetActive(true);
  settled_ = true;
}

platform::Sequence GameManager::LoseDelay() {
  inGamePanel->SetActive(false);
  co_await platform::WaitSeconds{1};
  Service<platform::Analytics>().LevelFinished(false, 0.0f, std::to_string(level), {});
  sound->PlayOneShot(loseSound);
  losePanel->SetActive(true);
  settled_ = true;
}

}  // namespace game
