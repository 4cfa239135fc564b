#pragma once
// A number handed out in creation order, new for every copy: draws are sorted by these rather
// than by addresses, so the same scene draws in the same order in every run.
#include <cstdint>

namespace platform {

class Serial {
 public:
  Serial() : value_(Next()) {}
  Serial(const Serial&) : value_(Next()) {}
  Serial& operator=(const Serial&) { return *this; }  // an object keeps its own number
  uint64_t Value() const { return value_; }

 private:
  static uint64_t Next() {
    static uint64_t last = 0;
    return ++last;
  }
  uint64_t value_;
};

}  // namespace platform
