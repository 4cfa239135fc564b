#pragma once
// The analytics package: level-started and level-finished reports, written as JSON Lines to a
// file when one is given, and to the trace. A failure to write is reported once and never stops
// the game.
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace platform {

class Trace;

class Analytics {
 public:
  using Properties = std::map<std::string, std::string>;
  explicit Analytics(Trace* trace = nullptr, std::function<void(const std::string&)> warn = {})
      : trace_(trace), warn_(std::move(warn)) {}
  ~Analytics();
  Analytics(const Analytics&) = delete;
  Analytics& operator=(const Analytics&) = delete;

  // Appends to this file from now on; false (with a warning) when it cannot be opened.
  bool Open(const std::string& file);

  void LevelStarted(const std::string& level);
  void LevelFinished(bool won, float score, const std::string& level, const Properties& properties);

  int Reports() const { return reports_; }

 private:
  void Write(const std::string& line);
  Trace* trace_;
  std::function<void(const std::string&)> warn_;
  std::FILE* file_ = nullptr;
  std::string fileName_;
  bool failed_ = false;
  int reports_ = 0;
};

}  // namespace platform
