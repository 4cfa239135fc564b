#pragma once
// Behaviours and checks shared by the core tests.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/scene_object.h"
#include "platform/math/quat.h"
#include "platform/math/vec3.h"

namespace platform_test {

// Every moment delivered, as "<object>.<moment>", in delivery order.
inline std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

// The moments of the behaviours on one object, in order.
inline std::vector<std::string> EventsOf(std::string_view object) {
  std::vector<std::string> out;
  const std::string prefix = std::string(object) + ".";
  for (const std::string& e : Events())
    if (e.rfind(prefix, 0) == 0) out.push_back(e.substr(prefix.size()));
  return out;
}

class Recorder : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TestRecorder";
  void OnCreate() override { Note("create"); }
  void OnEnable() override { Note("enable"); }
  void OnFirstActive() override { Note("first"); }
  void OnFrame() override { Note("frame"); }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }

 protected:
  void Note(std::string_view moment) {
    Events().push_back(GetObject().Name() + "." + std::string(moment));
  }
};

// Overrides no per-frame moment, so it must never be put on the frame list.
class Quiet : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TestQuiet";
  void OnCreate() override { ++created; }
  void OnEnable() override { ++enabled; }
  int created = 0;
  int enabled = 0;
};

// Acts from inside a frame step.
class Hook : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TestHook";
  void OnFrame() override {
    if (onFrame) onFrame();
  }
  std::function<void()> onFrame;
};

// Something to look up.
class Marker : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TestMarker";
  std::string id;
};

inline void PrintVec(platform::Vec3 v, std::ostream& os) {
  os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

inline testing::AssertionResult VecNear(platform::Vec3 actual, platform::Vec3 expected,
                                        float tol = 1e-4f) {
  if (std::fabs(actual.x - expected.x) <= tol && std::fabs(actual.y - expected.y) <= tol &&
      std::fabs(actual.z - expected.z) <= tol)
    return testing::AssertionSuccess();
  auto failure = testing::AssertionFailure();
  std::ostringstream os;
  os << "got ";
  PrintVec(actual, os);
  os << ", expected ";
  PrintVec(expected, os);
  return failure << os.str();
}

// Same rotation, whatever the sign of the quaternion.
inline testing::AssertionResult SameRotation(platform::Quat actual, platform::Quat expected,
                                             float tolDegrees = 1e-2f) {
  float angle = platform::Angle(actual, expected);
  if (angle <= tolDegrees) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "rotations are " << angle << " degrees apart";
}

}  // namespace platform_test
