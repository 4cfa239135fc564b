#pragma once
// The debug log (the game's own lines) and the host's diagnostics (warnings), and the trace:
// one JSON object a line describing what happened, for `runner sim` and the tests.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/io/json_fwd.h"

namespace platform {

struct FrameClock;

class Trace {
 public:
  // Each event gets "frame" and "time" from the clock, then its own keys.
  void SetClock(const FrameClock* clock) { clock_ = clock; }
  void SetSink(std::function<void(const std::string& line)> sink) { sink_ = std::move(sink); }
  bool Enabled() const { return static_cast<bool>(sink_); }
  // `event` holds "event" and its payload.
  void Emit(const Json& event);

 private:
  const FrameClock* clock_ = nullptr;
  std::function<void(const std::string&)> sink_;
};

class Log {
 public:
  explicit Log(Trace& trace) : trace_(&trace) {}

  // A line of the game's log.
  void Debug(const std::string& text);
  // A host diagnostic: standard error and the trace.
  void Warning(const std::string& text);

  // Where log lines go besides the trace (stdout by default; tests capture them).
  void SetDebugOut(std::function<void(const std::string&)> out) { debugOut_ = std::move(out); }
  void SetWarningOut(std::function<void(const std::string&)> out) { warningOut_ = std::move(out); }
  int WarningCount() const { return warningCount_; }
  const std::string& LastWarning() const { return lastWarning_; }
  Trace& GetTrace() { return *trace_; }

 private:
  Trace* trace_;
  std::function<void(const std::string&)> debugOut_ = [](const std::string& s) {
    std::fprintf(stdout, "%s\n", s.c_str());
    std::fflush(stdout);
  };
  std::function<void(const std::string&)> warningOut_ = [](const std::string& s) {
    std::fprintf(stderr, "warning: %s\n", s.c_str());
  };
  int warningCount_ = 0;
  std::string lastWarning_;
};

}  // namespace platform
