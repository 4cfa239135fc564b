#pragma once
// Where the player's input comes from in a window: a source feeds what was done since the last
// frame (pointer, keys, wheel) into the game's Input, once before each frame. Implementations:
// platform::sdl::EventPump (platform/input/sdl: mouse, touch, keys) and ScriptedInputSource here,
// headless, fed by a test. A scripted run's timeline (timeline.h) is no input source: the host
// applies it itself at the game times it names.
#include <cstdint>
#include <vector>

#include "platform/input/timeline.h"

namespace platform {

class InputSource {
 public:
  virtual ~InputSource() = default;
  // Feeds every event that waits into the input.
  virtual void Pump() = 0;
};

// Headless: the events a test pushes, fed on the next pump in the order pushed, as a timeline
// would feed them. Counts its pumps and the events fed.
class ScriptedInputSource : public InputSource {
 public:
  explicit ScriptedInputSource(Input& input) : input_(&input) {}
  // Pointer, key and scroll events; false for a call or window event, which are not input.
  bool Push(const TimelineEvent& e);
  void Pump() override;
  int Pumps() const { return pumps_; }
  uint64_t Fed() const { return fed_; }

 private:
  Input* input_;
  std::vector<TimelineEvent> waiting_;
  int pumps_ = 0;
  uint64_t fed_ = 0;
};

}  // namespace platform
