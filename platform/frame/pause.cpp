/*
 * Keeps the pause state and the sound switch, and tells the trace and one callback when either
 * changes. Menu, key and window events all go through Pause and Resume, which drop requests that
 * change nothing before Set acts.
 */
#include "platform/frame/pause.h"

#include "platform/input/input.h"
#include "platform/io/json_util.h"
#include "platform/log/log.h"

namespace platform {

const char* PauseControl::ReasonName(Reason r) {
  switch (r) {
    case Reason::kMenu:
      return "menu";
    case Reason::kKey:
      return "key";
    case Reason::kFocusLost:
      return "focus-lost";
    case Reason::kMinimised:
      return "minimised";
    case Reason::kWithdrawn:
      return "withdrawn";
  }
  // Reached only by a value outside the enum.
  return "?";
}

void PauseControl::Offer(std::string key, std::function<void(bool)> onChange) {
  offered_ = true;
  key_ = std::move(key);
  onChange_ = std::move(onChange);
}

void PauseControl::Withdraw() {
  // The menu is going: it is not called back while it does.
  onChange_ = nullptr;
  // The resume is still traced, though with the callback gone nobody else hears it.
  Resume(Reason::kWithdrawn);
  offered_ = false;
  key_.clear();
  onChange_ = nullptr;
}

void PauseControl::Pause(Reason why) {
  if (offered_ && !paused_) Set(true, why);
}

void PauseControl::Resume(Reason why) {
  if (paused_) Set(false, why);
}

void PauseControl::Set(bool paused, Reason why) {
  // Stored before the callback runs, so a callback that asks for the same state again finds
  // nothing to do and cannot loop.
  paused_ = paused;
  if (trace_ && trace_->Enabled())
    trace_->Emit({{"event", "pause"}, {"paused", paused}, {"reason", ReasonName(why)}});
  if (onChange_) onChange_(paused);
}

void PauseControl::OnWindowEvent(WindowEvent e) {
  if (trace_ && trace_->Enabled())
    trace_->Emit({{"event", "window"}, {"what", WindowEventName(e)}});
  if (e == WindowEvent::kFocusLost)
    Pause(Reason::kFocusLost);
  else if (e == WindowEvent::kMinimised)
    Pause(Reason::kMinimised);
}

void PauseControl::ReadInput(const Input& input) {
  if (!offered_ || key_.empty() || !input.KeyPressed(key_)) return;
  if (paused_)
    Resume(Reason::kKey);
  else
    Pause(Reason::kKey);
}

void SoundSwitch::SetOn(bool on) {
  // Setting the current value again neither traces nor calls the listener.
  if (on == on_) return;
  on_ = on;
  if (trace_ && trace_->Enabled()) trace_->Emit({{"event", "soundOn"}, {"on", on}});
  if (listener_) listener_(on);
}

void SoundSwitch::SetListener(std::function<void(bool)> listener) {
  // Replaces any earlier listener; an empty function just removes it.
  listener_ = std::move(listener);
  if (listener_) listener_(on_);
}

}  // namespace platform
