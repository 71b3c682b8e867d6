#pragma once

#include <QString>
#include <compare>
#include <cstdint>

namespace conversor {

// A signed decimal with four decimal places, held exactly as a count of
// ten-thousandths. Areas, totals and amounts are computed in it; additions
// and subtractions are exact, and one whose result does not fit throws
// ConversionError rather than wrapping around.
class Currency {
 public:
  static constexpr int kScale = 4;
  static constexpr std::int64_t kOne = 10000;

  constexpr Currency() = default;
  static constexpr Currency fromTicks(std::int64_t ticks) { Currency c; c.ticks_ = ticks; return c; }
  static Currency fromInteger(std::int64_t units) { return fromScaled(units, 0); }

  // Parses a workbook text: optional blanks (code 32 only) around it, an
  // optional sign, digits, at most one decimal separator, an optional
  // exponent E/e; no thousands separators; rounded half away from zero to
  // four decimals. Anything else throws ConversionError
  // "'<text>' is not a valid floating point value".
  static Currency parse(const QString& text, QChar decimalSeparator = u',');

  // A value with `scale` decimals (a NUMERIC/DECIMAL column's own), converted
  // by integer arithmetic; extra decimals round half away from zero.
  static Currency fromScaled(std::int64_t value, int scale);
  std::int64_t toScaled(int scale) const;

  constexpr std::int64_t ticks() const { return ticks_; }

  // At most four decimals, trailing zeros dropped, no grouping:
  // 1234,5  100  -30  0,0009
  QString toText(QChar decimalSeparator = u',') const;

  constexpr Currency operator+(Currency o) const {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(ticks_, o.ticks_, &sum)) arithmeticOutOfRange(*this, u'+', o);
    return fromTicks(sum);
  }
  constexpr Currency operator-(Currency o) const {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(ticks_, o.ticks_, &difference)) arithmeticOutOfRange(*this, u'-', o);
    return fromTicks(difference);
  }
  // The most negative value has no opposite.
  constexpr Currency operator-() const { return Currency() - *this; }
  Currency& operator+=(Currency o) { return *this = *this + o; }
  Currency& operator-=(Currency o) { return *this = *this - o; }
  constexpr auto operator<=>(const Currency&) const = default;

 private:
  [[noreturn]] static void arithmeticOutOfRange(Currency left, QChar operation, Currency right);

  std::int64_t ticks_ = 0;
};

}  // namespace conversor
