#pragma once
// Pausing and the sound switch, two controls a player has around play. While the game is paused
// the host's frame still takes input and interface clicks (so a pause menu's buttons work) but
// runs no physics steps, frame steps, sequences or tweens, and its clock stands still. Only a
// scene that offers pausing (a level's pause menu) can be paused; the boot scene and the editor
// offer none, so Escape or a lost focus leaves them running.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/input/timeline.h"

namespace platform {

class Input;
class Trace;

class PauseControl {
 public:
  // Why the game paused or resumed; the trace names it.
  enum class Reason : uint8_t { kMenu, kKey, kFocusLost, kMinimised, kWithdrawn };
  static const char* ReasonName(Reason r);

  explicit PauseControl(Trace* trace = nullptr) : trace_(trace) {}

  bool Paused() const { return paused_; }
  bool Offered() const { return offered_; }

  // A scene's pause menu offers pausing while it can show itself. `key` toggles it in any frame,
  // paused or not (empty: no key); `onChange` hears every change, from the frame's input phase.
  void Offer(std::string key, std::function<void(bool paused)> onChange);
  // The menu goes (its level ended, the scene unloads): a paused game resumes, without calling
  // the menu back.
  void Withdraw();

  // Nothing happens unless pausing is offered, or when already in that state.
  void Pause(Reason why);
  void Resume(Reason why);

  // Losing focus or being minimised pauses; getting either back never resumes by itself (the
  // player may not be looking yet).
  void OnWindowEvent(WindowEvent e);

  // The host's part, once per frame after the input is in: the toggle key.
  void ReadInput(const Input& input);

 private:
  void Set(bool paused, Reason why);

  Trace* trace_;
  bool offered_ = false;
  bool paused_ = false;
  std::string key_;
  std::function<void(bool)> onChange_;
};

// Sound on or off, as the player chose it (the game keeps the choice in its settings). The window
// mutes its mixer by it; headless, the trace records each change.
class SoundSwitch {
 public:
  explicit SoundSwitch(Trace* trace = nullptr) : trace_(trace) {}
  bool On() const { return on_; }
  void SetOn(bool on);
  // The app's output hears every change, and is told the current state at once.
  void SetListener(std::function<void(bool on)> listener);

 private:
  Trace* trace_;
  bool on_ = true;
  std::function<void(bool)> listener_;
};

}  // namespace platform
