/*
 * Stamps trace events with the frame clock, and passes log lines and warnings to their own outputs
 * and, while a sink is set, to the trace.
 */
#include "platform/log/log.h"

#include "platform/core/time.h"
#include "platform/io/json_util.h"

namespace platform {

void Trace::Emit(const Json& event) {
  if (!sink_) return;
  Json line;
  line["frame"] = clock_ ? clock_->frame : 0;
  line["time"] = clock_ ? clock_->now : 0.0;
  // Copied after the stamp, so an event's own "frame" or "time" replaces the clock's.
  for (auto it = event.begin(); it != event.end(); ++it)
    line[it.key()] = it.value();
  sink_(line.dump());
}

void Log::Debug(const std::string& text) {
  if (debugOut_) debugOut_(text);
  if (trace_->Enabled()) trace_->Emit({{"event", "log"}, {"text", text}});
}

void Log::Warning(const std::string& text) {
  ++warningCount_;
  lastWarning_ = text;
  if (warningOut_) warningOut_(text);
  if (trace_->Enabled()) trace_->Emit({{"event", "warning"}, {"text", text}});
}

}  // namespace platform
