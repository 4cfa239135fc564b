/*
 * Queues pushed events in a list and replays them through FeedInput on the next pump, then empties
 * it.
 */
#include "platform/input/input_source.h"

namespace platform {

bool ScriptedInputSource::Push(const TimelineEvent& e) {
  if (!IsInputEvent(e)) return false;
  waiting_.push_back(e);
  return true;
}

void ScriptedInputSource::Pump() {
  ++pumps_;
  for (const TimelineEvent& e : waiting_)
    FeedInput(e, *input_);
  fed_ += waiting_.size();
  waiting_.clear();
}

}  // namespace platform
