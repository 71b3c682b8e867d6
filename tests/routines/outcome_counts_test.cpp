// The counts by outcome: one for each outcome the enum lists, and no read
// or write past them.

#include <gtest/gtest.h>

#include <stdexcept>

#include "routines/Outcome.h"

using namespace conversor;

namespace {

TEST(OutcomeCounts, OneForEachOutcomeAndNoneBeyond) {
  RunSummary summary;
  for (int i = 0; i < kOutcomeCount; ++i) {
    const auto outcome = static_cast<Outcome>(i);
    EXPECT_FALSE(outcomeName(outcome).isEmpty()) << i;
    summary.byOutcome[outcome] = i + 1;
    EXPECT_EQ(summary.count(outcome), i + 1) << i;
  }
  EXPECT_EQ(summary.count(Outcome::Last), kOutcomeCount);

  const auto past = static_cast<Outcome>(kOutcomeCount);
  EXPECT_THROW(summary.count(past), std::out_of_range);
  EXPECT_THROW(++summary.byOutcome[past], std::out_of_range);
  EXPECT_THROW(summary.byOutcome[std::size_t(kOutcomeCount)], std::out_of_range);
}

}  // namespace
