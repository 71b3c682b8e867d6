/*
 * Checks currency arithmetic at both ends of its 64-bit tick range. Results that still fit must be
 * exact to the last tick; those that don't must raise ConversionError instead of wrapping round.
 * The extreme values and the single tick are shared constants, and the failing operations are run
 * from one table.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "util/Currency.h"
#include "util/Error.h"

using namespace conversor;

namespace {

constexpr std::int64_t kMaxTicks = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinTicks = std::numeric_limits<std::int64_t>::min();
const Currency kMax = Currency::fromTicks(kMaxTicks);
const Currency kMin = Currency::fromTicks(kMinTicks);
const Currency kTick = Currency::fromTicks(1);

TEST(CurrencyArithmetic, ResultsAtTheEdgesOfTheRangeAreExact) {
  // Evaluation runs left to right, so the tick is taken off first and the intermediate value stays
  // in range; adding it first would throw.
  EXPECT_EQ((kMax - kTick + kTick).ticks(), kMaxTicks);
  EXPECT_EQ((kMin + kTick - kTick).ticks(), kMinTicks);
  // The negative side reaches one tick further than the positive one, so the sum is -1, and
  // negating the maximum still fits.
  EXPECT_EQ((kMax + kMin).ticks(), -1);
  EXPECT_EQ((kMin - kMin).ticks(), 0);
  EXPECT_EQ((-kMax).ticks(), -kMaxTicks);
  // The division drops the fraction, leaving 922337203685477, the largest whole amount that fits.
  EXPECT_EQ(Currency::fromInteger(kMaxTicks / Currency::kOne).ticks(), kMaxTicks / Currency::kOne * Currency::kOne);
}

TEST(CurrencyArithmetic, ResultsBeyondTheRangeThrowAndLeaveTheOperandAlone) {
  // Each operation is wrapped in a function so that it runs inside the try block below, not while
  // the table is built. Negating the minimum has no counterpart in range, and its message reports
  // it as a subtraction from zero.
  const struct {
    const char* name;
    std::function<Currency()> operation;
    const char* message;  // empty: any text
  } cases[] = {
      {"max + tick", [] { return kMax + kTick; }, "922337203685477.5807 + 0.0001 is out of the range of a currency value"},
      {"min - tick", [] { return kMin - kTick; }, "-922337203685477.5808 - 0.0001 is out of the range of a currency value"},
      {"max - min", [] { return kMax - kMin; }, ""},
      {"min + min", [] { return kMin + kMin; }, ""},
      {"-min", [] { return -kMin; }, "0 - -922337203685477.5808 is out of the range of a currency value"},
      {"max += tick", [] { Currency c = kMax; c += kTick; return c; }, ""},
      {"min -= tick", [] { Currency c = kMin; c -= kTick; return c; }, ""},
      {"fromInteger past max", [] { return Currency::fromInteger(kMaxTicks / Currency::kOne + 1); }, ""},
      {"fromInteger past min", [] { return Currency::fromInteger(kMinTicks / Currency::kOne - 1); }, ""},
  };
  for (const auto& c : cases) {
    try {
      const Currency result = c.operation();
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << c.name << " gave " << result.toText().toStdString();
    } catch (const ConversionError& e) {
      if (*c.message != '\0') {
        EXPECT_EQ(e.message().toStdString(), c.message) << c.name;
      }
    }
  }

  // A compound assignment must compute and check its result before storing it: after the throw the
  // total still holds the old value.
  Currency total = kMax;
  EXPECT_THROW(total += kTick, ConversionError);
  EXPECT_EQ(total, kMax);
}

}  // namespace
