// What follows a hit or the finish runs every frame (falling pieces, the stumble, the camera's
// flight, the character's turns) without reaching the heap.
#include <gtest/gtest.h>

#include "hazards_fixture.h"
#include "support/alloc_count.h"

namespace hazards_test {
namespace {

class SteadyHazards : public HazardsFixture {
 protected:
  // Counts the allocations of the frames from `from` to `to` seconds after now, outside which
  // the trace's events fall (the test's trace sink allocates for each).
  uint64_t AllocationsBetween(double from, double to) {
    Seconds(from);
    testsupport::ResetAllocCounts();
    {
      testsupport::CountingScope counting;
      Seconds(to - from);
    }
    return testsupport::CurrentAllocCounts().allocations;
  }
};

TEST_F(SteadyHazards, ABreakAndItsPiecesAllocateNothingPerFrame) {
  Level(55, {{"Hazard", "Breakable", 0, 80}}, 0.9f);
  Run();
  ASSERT_TRUE(RunUntil([&] { return player_->isDead; }, 12));
  const platform::Vec3 piece = Find("Hazard/Broken/Piece0").GetNode().Position();
  EXPECT_EQ(AllocationsBetween(0.1, 1.4), 0u);
  EXPECT_GT(platform::Distance(piece, Find("Hazard/Broken/Piece0").GetNode().Position()), 0.1f)
      << "the pieces did fly";
}

TEST_F(SteadyHazards, AFlightFinaleAllocatesNothingPerFrame) {
  Level(90, {});
  Run();
  ASSERT_TRUE(RunUntil([&] { return Finish().isFinish; }, 10));
  const platform::Vec3 at = player_->GetNode().Position();
  EXPECT_EQ(AllocationsBetween(0.1, 1.9), 0u);
  EXPECT_GT(platform::Distance(at, player_->GetNode().Position()), 1) << "the character did move";
}

}  // namespace
}  // namespace hazards_test
