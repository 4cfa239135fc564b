/*
 * Reads a JSON script into a time-sorted list of events and plays it back against a game clock.
 * Load reads the file and passes its text to Parse, which checks each event strictly and stops at
 * the first error. Apply then walks the list with a cursor that only moves forward, sending player
 * input through FeedInput and handing calls and window events back to the caller. FeedInput and
 * IsInputEvent also serve the scripted input source, so both routes treat an event alike.
 */
#include "platform/input/timeline.h"

#include <algorithm>
#include <sstream>

#include "platform/input/key_names.h"
#include "platform/io/atomic_file.h"
#include "platform/io/json_util.h"

namespace platform {
namespace {

// The values Parse tries a window event's name against. A new one needs an entry here as well as a
// name in WindowEventName, or timelines that use it are refused.
constexpr WindowEvent kWindowEvents[] = {WindowEvent::kFocusLost, WindowEvent::kFocusGained,
                                         WindowEvent::kMinimised, WindowEvent::kRestored};

}  // namespace

// Parse compares file text with these strings, so changing one changes what timelines may say.
const char* WindowEventName(WindowEvent e) {
  switch (e) {
    case WindowEvent::kFocusLost:
      return "focus-lost";
    case WindowEvent::kFocusGained:
      return "focus-gained";
    case WindowEvent::kMinimised:
      return "minimised";
    case WindowEvent::kRestored:
      return "restored";
  }
  return "?";
}

bool InputTimeline::Load(const std::string& file, InputTimeline& out, std::string& error) {
  // The size limit goes to the reader, so an oversized file is to be refused there, before any
  // parsing.
  const ReadResult read = ReadWholeFile(file, kMaxTimelineBytes);
  if (!read.ok) {
    error = file + ": " + read.reason;
    return false;
  }
  return Parse(read.bytes, file, out, error);
}

bool InputTimeline::Parse(const std::string& text, const std::string& name, InputTimeline& out,
                          std::string& error) {
  Json doc;
  if (!ParseJson(text, doc, error)) {
    error = name + ": not valid JSON: " + error;
    return false;
  }
  // Always returns false, so a check can set the error and leave Parse in one statement. The path
  // names the spot in the document, such as /events/3/t.
  auto fail = [&](const std::string& at, const std::string& why) {
    error = name + ": at " + at + ": " + why;
    return false;
  };
  if (!doc.is_object()) return fail("/", "expected {\"screen\": [w, h], \"events\": [...]}");
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "screen" && it.key() != "events") return fail("/" + it.key(), "unknown key");
  // Built aside and moved into the result only at the end, so a failed parse leaves the caller's
  // timeline as it was. Without a "screen" entry the default size stays.
  InputTimeline t;
  if (doc.contains("screen")) {
    const Json& s = doc["screen"];
    // The order matters: shape and type are tested before the values are read. The values are
    // compared as 64-bit numbers, so one too large for an int is refused before it is narrowed
    // below.
    if (!s.is_array() || s.size() != 2 || !s[0].is_number_integer() || !s[1].is_number_integer() ||
        s[0].get<int64_t>() < 1 || s[1].get<int64_t>() < 1 || s[0].get<int64_t>() > 16384 ||
        s[1].get<int64_t>() > 16384)
      return fail("/screen", "expected [width, height] in pixels, found " + JsonPreview(s));
    t.width_ = s[0].get<int>();
    t.height_ = s[1].get<int>();
  }
  if (doc.contains("events")) {
    const Json& events = doc["events"];
    if (!events.is_array()) return fail("/events", "expected a list of events");
    for (size_t i = 0; i < events.size(); ++i) {
      const Json& e = events[i];
      std::string at = "/events/" + std::to_string(i);
      if (!e.is_object()) return fail(at, "expected an event object");
      if (!e.contains("t") || !e["t"].is_number() || e["t"].get<double>() < 0)
        return fail(at + "/t", "every event needs a time \"t\" in seconds, 0 or more");
      TimelineEvent ev;
      ev.t = e["t"].get<double>();
      // False when the key is absent or its value does not convert, so one test covers both.
      auto number = [&](const char* key, float& v) {
        return e.contains(key) && JsonToFloat(e[key], v);
      };
      // Returns the first key that is neither "t" nor in the list, or an empty string when there
      // is none.
      auto onlyKeys = [&](std::initializer_list<const char*> keys) -> std::string {
        for (auto it = e.begin(); it != e.end(); ++it) {
          bool ok = it.key() == "t";
          for (const char* k : keys)
            ok = ok || it.key() == k;
          if (!ok) return it.key();
        }
        return "";
      };
      std::string extra;
      // The first of pointer, key, scroll, call and window that is present decides the kind. A
      // second one then counts as an unknown key: an event with both "key" and "scroll" is refused
      // at its "scroll".
      if (e.contains("pointer")) {
        // A value that is not a string becomes empty and ends in the "expected" error below.
        std::string p = e["pointer"].is_string() ? e["pointer"].get<std::string>() : "";
        if (e.contains("button")) {
          const Json& b = e["button"];
          // A move belongs to no button, so naming one is an error even when the number is in
          // range.
          if (!b.is_number_integer() || b.get<int64_t>() < 0 || b.get<int64_t>() > 2 || p == "move")
            return fail(at + "/button", "a pointer down or up may name mouse button 0, 1 or 2");
          ev.button = b.get<int>();
        }
        if (p == "down" || p == "move") {
          if (!number("x", ev.x) || !number("y", ev.y))
            return fail(at, "a pointer " + p + " needs pixel positions \"x\" and \"y\"");
          ev.kind =
              p == "down" ? TimelineEvent::Kind::kPointerDown : TimelineEvent::Kind::kPointerMove;
          extra = onlyKeys({"pointer", "x", "y", "button"});
        } else if (p == "up") {
          ev.kind = TimelineEvent::Kind::kPointerUp;
          extra = onlyKeys({"pointer", "x", "y", "button"});
          // Both calls run and their results must agree, so "x" without "y" is refused.
          if (number("x", ev.x) != number("y", ev.y))
            return fail(at, "a pointer up gives both \"x\" and \"y\" or neither");
          // For a pointer up the text field is only a mark that a position was given; FeedInput
          // tests it before moving the pointer.
          ev.text = e.contains("x") ? "at" : "";
        } else {
          return fail(at + "/pointer", "expected \"down\", \"move\" or \"up\"");
        }
      } else if (e.contains("key")) {
        if (!e["key"].is_string() || e["key"].get<std::string>().empty())
          return fail(at + "/key", "expected a key name");
        if (!IsKeyName(e["key"].get<std::string>()))
          return fail(at + "/key", "unknown key name " + JsonPreview(e["key"]) +
                                       " (keys are named as in docs/sim-formats.md)");
        std::string a =
            e.contains("action") && e["action"].is_string() ? e["action"].get<std::string>() : "";
        // A missing action was turned into an empty string above, so it is refused here too.
        if (a != "down" && a != "up") return fail(at + "/action", "expected \"down\" or \"up\"");
        ev.kind = a == "down" ? TimelineEvent::Kind::kKeyDown : TimelineEvent::Kind::kKeyUp;
        ev.text = e["key"].get<std::string>();
        extra = onlyKeys({"key", "action"});
      } else if (e.contains("scroll")) {
        if (!number("scroll", ev.amount)) return fail(at + "/scroll", "expected a number");
        ev.kind = TimelineEvent::Kind::kScroll;
        extra = onlyKeys({"scroll"});
      } else if (e.contains("call")) {
        // Only the presence of a dot is checked; whether the target exists is not known at this
        // point.
        if (!e["call"].is_string() || e["call"].get<std::string>().find('.') == std::string::npos)
          return fail(at + "/call",
                      "expected \"Type.Operation\" or \"path/to/object:Type.Operation\"");
        ev.kind = TimelineEvent::Kind::kCall;
        ev.text = e["call"].get<std::string>();
        extra = onlyKeys({"call"});
      } else if (e.contains("window")) {
        const std::string w = e["window"].is_string() ? e["window"].get<std::string>() : "";
        bool known = false;
        for (WindowEvent k : kWindowEvents)
          if (w == WindowEventName(k)) {
            ev.window = k;
            known = true;
          }
        if (!known)
          return fail(at + "/window",
                      "expected \"focus-lost\", \"focus-gained\", \"minimised\" or "
                      "\"restored\", found " +
                          JsonPreview(e["window"]));
        ev.kind = TimelineEvent::Kind::kWindow;
        extra = onlyKeys({"window"});
      } else {
        return fail(at,
                    "an event needs one of \"pointer\", \"key\", \"scroll\", \"call\" or "
                    "\"window\"");
      }
      if (!extra.empty()) return fail(at + "/" + extra, "unknown key for this event");
      t.events_.push_back(std::move(ev));
    }
  }
  // Same-time events keep their order in the file.
  std::stable_sort(t.events_.begin(), t.events_.end(),
                   [](const TimelineEvent& a, const TimelineEvent& b) { return a.t < b.t; });
  out = std::move(t);
  return true;
}

// Works by exclusion: a kind added later counts as input unless it is named here, and FeedInput
// then needs a case for it.
bool IsInputEvent(const TimelineEvent& e) {
  return e.kind != TimelineEvent::Kind::kCall && e.kind != TimelineEvent::Kind::kWindow;
}

void FeedInput(const TimelineEvent& e, Input& input) {
  switch (e.kind) {
    case TimelineEvent::Kind::kPointerDown:
      input.MouseButtonDown(e.button, e.x, e.y);
      break;
    case TimelineEvent::Kind::kPointerMove:
      input.PointerMove(e.x, e.y);
      break;
    case TimelineEvent::Kind::kPointerUp:
      // The move comes before the release, so the game sees the button let go at the given place.
      // Without a position the pointer stays where it was.
      if (!e.text.empty()) input.PointerMove(e.x, e.y);
      input.MouseButtonUp(e.button);
      break;
    case TimelineEvent::Kind::kKeyDown:
      input.KeyDown(e.text);
      break;
    case TimelineEvent::Kind::kKeyUp:
      input.KeyUp(e.text);
      break;
    case TimelineEvent::Kind::kScroll:
      input.Scroll(e.amount);
      break;
    case TimelineEvent::Kind::kCall:
    case TimelineEvent::Kind::kWindow:
      break;
  }
}

void InputTimeline::Apply(double now, Input& input, std::vector<std::string>& calls,
                          std::vector<WindowEvent>* window) {
  // The list is sorted, so the first event not yet due ends the walk. The small tolerance absorbs
  // rounding in a summed clock: ten steps of 0.1 give 0.9999999999999999, and an event at 1.0
  // still fires then.
  while (next_ < events_.size() && events_[next_].t <= now + 1e-9) {
    const TimelineEvent& e = events_[next_++];
    switch (e.kind) {
      case TimelineEvent::Kind::kCall:
        calls.push_back(e.text);
        break;
      case TimelineEvent::Kind::kWindow:
        // Without a list to receive it the event is still used up, and does not come back on a
        // later call.
        if (window) window->push_back(e.window);
        break;
      default:
        FeedInput(e, input);
        break;
    }
  }
}

}  // namespace platform
