#pragma once

// Integer arithmetic on scaled decimals, shared by Currency and the database
// layer's exchange of NUMERIC/DECIMAL values.

#include <cstdint>

namespace conversor::decimal {

// 10^0 .. 10^18: every power of ten that fits in 64 bits.
inline constexpr std::int64_t kPowersOfTen[] = {
    1LL,
    10LL,
    100LL,
    1000LL,
    10000LL,
    100000LL,
    1000000LL,
    10000000LL,
    100000000LL,
    1000000000LL,
    10000000000LL,
    100000000000LL,
    1000000000000LL,
    10000000000000LL,
    100000000000000LL,
    1000000000000000LL,
    10000000000000000LL,
    100000000000000000LL,
    1000000000000000000LL,
};

// value / divisor rounded half away from zero.
constexpr std::int64_t divideRounded(std::int64_t value, std::int64_t divisor) {
  std::int64_t quotient = value / divisor;
  const std::int64_t remainder = value % divisor;
  // |remainder| * 2 >= divisor, written so that it cannot overflow.
  const std::int64_t magnitude = remainder < 0 ? -remainder : remainder;
  if (magnitude >= divisor - magnitude) quotient += value < 0 ? -1 : 1;
  return quotient;
}

}  // namespace conversor::decimal
