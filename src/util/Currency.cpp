#include "util/Currency.h"

#include <QCoreApplication>
#include <limits>

#include "util/Decimal.h"
#include "util/Error.h"

namespace conversor {

namespace {

// This file's texts for the user, under one translation context.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(Currency)
};

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

constexpr int kMaxPower = 18;

[[noreturn]] void notAFloat(const QString& text) {
  throw ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

[[noreturn]] void outOfRange(std::int64_t value, int scale) {
  throw ConversionError(
      Texts::tr("The value %1 with %2 decimals is out of the range of a currency value").arg(value).arg(scale));
}

}  // namespace

void Currency::arithmeticOutOfRange(Currency left, QChar operation, Currency right) {
  throw ConversionError(Texts::tr("%1 %2 %3 is out of the range of a currency value")
                            .arg(left.toText(u'.'), operation, right.toText(u'.')));
}

Currency Currency::parse(const QString& text, QChar decimalSeparator) {
  // Only the plain blank counts as white space here; tabs and other
  // characters make the text invalid.
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text.at(begin) == u' ') ++begin;
  while (end > begin && text.at(end - 1) == u' ') --end;

  qsizetype i = begin;
  bool negative = false;
  if (i < end && (text.at(i) == u'+' || text.at(i) == u'-')) {
    negative = text.at(i) == u'-';
    ++i;
  }

  // The significant digits with leading zeros dropped, and where the
  // decimal point falls among them.
  QByteArray digits;
  qint64 pointPosition = 0;  // digits before the point, counted in `digits`
  bool anyDigit = false;
  bool seenSeparator = false;
  for (; i < end; ++i) {
    const QChar c = text.at(i);
    if (c >= u'0' && c <= u'9') {
      anyDigit = true;
      if (digits.isEmpty() && c == u'0') {
        if (seenSeparator) --pointPosition;  // a leading zero after the point shifts it
        continue;
      }
      digits.append(static_cast<char>(c.unicode()));
      if (!seenSeparator) ++pointPosition;
    } else if (c == decimalSeparator && !seenSeparator) {
      seenSeparator = true;
    } else {
      break;
    }
  }
  if (!anyDigit) notAFloat(text);

  if (i < end && (text.at(i) == u'e' || text.at(i) == u'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < end && (text.at(i) == u'+' || text.at(i) == u'-')) {
      negativeExponent = text.at(i) == u'-';
      ++i;
    }
    if (i >= end || !(text.at(i) >= u'0' && text.at(i) <= u'9')) notAFloat(text);
    qint64 exponent = 0;
    for (; i < end && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
      // Beyond this any non-zero value overflows or rounds to zero anyway.
      if (exponent < 100000) exponent = exponent * 10 + (text.at(i).unicode() - u'0');
    }
    pointPosition += negativeExponent ? -exponent : exponent;
  }
  if (i != end) notAFloat(text);

  if (digits.isEmpty()) return Currency();

  // Integer part and four decimals of the magnitude, then the fifth decimal
  // decides the rounding.
  const qint64 tickDigits = pointPosition + kScale;  // digits that make whole ticks
  if (tickDigits > 19) notAFloat(text);
  std::uint64_t ticks = 0;
  for (qint64 k = 0; k < tickDigits; ++k) {
    const int d = k < digits.size() ? digits.at(k) - '0' : 0;
    if (ticks > (static_cast<std::uint64_t>(kMax) - d) / 10) notAFloat(text);
    ticks = ticks * 10 + d;
  }
  if (tickDigits >= 0 && tickDigits < digits.size() && digits.at(tickDigits) >= '5') {
    if (ticks == static_cast<std::uint64_t>(kMax)) notAFloat(text);
    ++ticks;
  }
  return fromTicks(negative ? -static_cast<std::int64_t>(ticks) : static_cast<std::int64_t>(ticks));
}

Currency Currency::fromScaled(std::int64_t value, int scale) {
  if (scale < 0 || scale > kMaxPower) outOfRange(value, scale);
  if (scale >= kScale) return fromTicks(decimal::divideRounded(value, decimal::kPowersOfTen[scale - kScale]));
  std::int64_t ticks = 0;
  if (__builtin_mul_overflow(value, decimal::kPowersOfTen[kScale - scale], &ticks)) outOfRange(value, scale);
  return fromTicks(ticks);
}

std::int64_t Currency::toScaled(int scale) const {
  if (scale < 0 || scale > kMaxPower) outOfRange(ticks_, kScale);
  if (scale <= kScale) return decimal::divideRounded(ticks_, decimal::kPowersOfTen[kScale - scale]);
  std::int64_t value = 0;
  if (__builtin_mul_overflow(ticks_, decimal::kPowersOfTen[scale - kScale], &value)) {
    throw ConversionError(
        Texts::tr("The value %1 does not fit in a number with %2 decimals").arg(toText(u'.')).arg(scale));
  }
  return value;
}

QString Currency::toText(QChar decimalSeparator) const {
  // The magnitude as unsigned, so that the most negative value has one too.
  const bool negative = ticks_ < 0;
  const std::uint64_t magnitude =
      negative ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(ticks_) : static_cast<std::uint64_t>(ticks_);
  const std::uint64_t units = magnitude / kOne;
  std::uint64_t fraction = magnitude % kOne;

  QString result;
  if (negative) result += u'-';
  result += QString::number(static_cast<qulonglong>(units));
  if (fraction != 0) {
    int decimals = kScale;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --decimals;
    }
    result += decimalSeparator;
    result += QStringLiteral("%1").arg(static_cast<qulonglong>(fraction), decimals, 10, QLatin1Char('0'));
  }
  return result;
}

}  // namespace conversor
