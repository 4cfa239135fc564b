#include <gtest/gtest.h>

#include "world_fixture.h"

#include "support/alloc_count.h"

namespace world_test {
namespace {

class Steady : public WorldFixture {};

// Once a level runs, a world change and its whole transition allocate nothing, with trees on
// screen showing effects, barrels running their steps, flowers and tinted props following.
TEST_F(Steady, WorldChangesAllocateNothing) {
  std::vector<platform::Json> props;
  for (int i = 0; i < 6; ++i) {
    const float z = 15.0f + 8.0f * static_cast<float>(i);
    props.push_back(Prop("Tree" + std::to_string(i), "Tree", {6, 0, z}));
    props.push_back(Prop("Blend" + std::to_string(i), "BlendTree", {-7, 0, z}));
    props.push_back(Prop("Flower" + std::to_string(i), "Flower", {4, 0, z}));
    props.push_back(Prop("Rock" + std::to_string(i), "Rock", {-5, 0, z}));
    props.push_back(Prop("Barrel" + std::to_string(i), "BarrelProp", {5, 0, z + 3}));
  }
  Start(50, props);
  // Every kind of change once, so first uses are behind us.
  for (int32_t b : {30, 60, 0, 90, 50}) {
    Nature().Check(b, false);
    Seconds(1.2);
  }
  Seconds(5);
  EXPECT_EQ(Events("nature").size(), 6u);
  // The trace is a test's window, not part of the game's frame.
  host_->GetTrace().SetSink({});
  testsupport::ResetAllocCounts();
  testsupport::TraceAllocations(5);
  int shown = 0;
  {
    testsupport::CountingScope counting;
    for (int32_t b : {30, 60, 0, 90, 50}) {
      Nature().Check(b, false);
      for (const auto& list : Pool().lists)
        for (const platform::ObjectRef& o : list)
          shown += o && o->ActiveSelf();
      Seconds(1.2);
    }
  }
  EXPECT_GT(shown, 10) << "trees on screen showed their effects";
  EXPECT_EQ(testsupport::CurrentAllocCounts().allocations, 0u);
  if (testsupport::CurrentAllocCounts().allocations) testsupport::PrintAllocationTraces(stderr);
}

}  // namespace
}  // namespace world_test
