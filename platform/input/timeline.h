#pragma once
// The scripted input backend: a JSON timeline of pointer, key, scroll, call and window events at
// times in seconds (docs/sim-formats.md).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/app/screen.h"
#include "platform/input/input.h"

namespace platform {

// What a window tells the game besides input: its focus and whether it is minimised.
enum class WindowEvent : uint8_t { kFocusLost, kFocusGained, kMinimised, kRestored };
// "focus-lost", "focus-gained", "minimised", "restored": the timeline's names.
const char* WindowEventName(WindowEvent e);

struct TimelineEvent {
  enum class Kind {
    kPointerDown,
    kPointerMove,
    kPointerUp,
    kKeyDown,
    kKeyUp,
    kScroll,
    kCall,
    kWindow
  };
  double t = 0;
  Kind kind = Kind::kCall;
  float x = 0, y = 0;  // pointer
  int button = 0;      // pointer down and up: the mouse button, 0 being the pointer itself
  std::string text;    // key name or call target
  float amount = 0;    // scroll
  WindowEvent window = WindowEvent::kFocusLost;
};

// Whether an event is the player's input (pointer, key, scroll), not a call or a window's.
bool IsInputEvent(const TimelineEvent& e);
// Feeds an input event into `input`; calls and window events are left to the caller.
void FeedInput(const TimelineEvent& e, Input& input);

// A timeline file is read whole; a scripted hour of dense input is far below this.
inline constexpr size_t kMaxTimelineBytes = size_t{16} << 20;

class InputTimeline {
 public:
  // Parses and checks a timeline; errors name the file and the event.
  static bool Load(const std::string& file, InputTimeline& out, std::string& error);
  static bool Parse(const std::string& text, const std::string& displayName, InputTimeline& out,
                    std::string& error);

  int ScreenWidth() const { return width_; }
  int ScreenHeight() const { return height_; }
  const std::vector<TimelineEvent>& Events() const { return events_; }

  // Feeds every event due by `now` into input; calls are appended to `calls` and window events
  // to `window` (when given) for the host.
  void Apply(double now, Input& input, std::vector<std::string>& calls,
             std::vector<WindowEvent>* window = nullptr);
  bool Finished() const { return next_ >= events_.size(); }

 private:
  std::vector<TimelineEvent> events_;
  size_t next_ = 0;
  int width_ = kGameScreen.width, height_ = kGameScreen.height;
};

}  // namespace platform
