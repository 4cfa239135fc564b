// Input timelines (runner sim --input): any bytes through the parser, and an accepted timeline
// played into the input state frame by frame.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/input/timeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::InputTimeline timeline;
  std::string error;
  if (!platform::InputTimeline::Parse(std::string(reinterpret_cast<const char*>(data), size),
                                      "fuzz.json", timeline, error)) {
    if (error.empty()) __builtin_trap();  // a refused timeline must say why
    return 0;
  }
  platform::Input input;
  input.SetScreenSize(timeline.ScreenWidth(), timeline.ScreenHeight());
  std::vector<std::string> calls;
  // Events apply in order of time; a few coarse frames reach every one.
  for (double now = 0; !timeline.Finished() && now < 1e7; now = now * 2 + 1) {
    timeline.Apply(now, input, calls);
    input.EndFrame();
  }
  timeline.Apply(1e300, input, calls);
  return 0;
}
