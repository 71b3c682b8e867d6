// The texts that the conversion routines read from cells: what the spreadsheet
// application handed over through automation under the Brazilian locale.
//
// These run once per cell read, so they format into a stack buffer with
// std::to_chars and build the QString once; a QLocale per call would cost more
// than the whole workbook read.

#include <QCoreApplication>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "workbook/Workbook.h"

namespace conversor {

namespace {

// This file's texts for the user, under one translation context.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(Workbook)
};

// A finite non-zero double as its decimal digits (no leading or trailing
// zeros) and the power of ten of the first digit: value = 0.d1d2... * 10^(exp+1).
struct Decimal {
  bool negative = false;
  char digits[24] = {};
  int count = 0;
  int exponent = 0;
};

// precision < 0: the shortest digits that read back as the same double;
// otherwise `precision` digits after the first, correctly rounded.
Decimal decompose(double value, int precision) {
  char buffer[64];
  const auto result = precision < 0
                          ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific)
                          : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision);
  Decimal d;
  const char* p = buffer;
  const char* end = result.ptr;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.' && d.count < static_cast<int>(sizeof d.digits)) d.digits[d.count++] = *p;
  if (p < end) ++p;  // 'e'
  int sign = 1;
  if (p < end && (*p == '-' || *p == '+')) {
    if (*p == '-') sign = -1;
    ++p;
  }
  int exponent = 0;
  for (; p < end; ++p) exponent = exponent * 10 + (*p - '0');
  d.exponent = sign * exponent;
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
  return d;
}

int copy(char* out, const char* text) {
  const auto n = static_cast<int>(std::strlen(text));
  std::memcpy(out, text, static_cast<std::size_t>(n));
  return n;
}

// Each formatter writes ASCII into `out`, which holds kMaxValueText bytes,
// and returns the count written.

// General number: 15 significant digits, decimal comma, no grouping; an
// exponent only where the plain form would need more than 15 places.
int generalNumberText(double value, char* out) {
  if (value == 0) return copy(out, "0");  // also -0
  if (!std::isfinite(value)) return copy(out, std::isnan(value) ? "NaN" : value > 0 ? "INF" : "-INF");
  // A whole number of at most 15 digits is its digits (the common case:
  // codes, counts, row numbers).
  if (value > -1e15 && value < 1e15 && value == std::trunc(value))
    return static_cast<int>(std::to_chars(out, out + kMaxValueText, static_cast<std::int64_t>(value)).ptr - out);
  // The shortest digits that read back as the value, when there are at most
  // fifteen, are the value's first fifteen digits (a normal double holds
  // any decimal of fifteen digits), and take less finding.
  Decimal d = std::isnormal(value) ? decompose(value, -1) : Decimal{};
  if (d.count == 0 || d.count > 15) d = decompose(value, 14);
  int n = 0;
  if (d.negative) out[n++] = '-';
  const int e = d.exponent;
  if (e >= 0 && e <= 14) {
    for (int i = 0; i <= e; ++i) out[n++] = i < d.count ? d.digits[i] : '0';
    if (d.count > e + 1) {
      out[n++] = ',';
      for (int i = e + 1; i < d.count; ++i) out[n++] = d.digits[i];
    }
  } else if (e < 0 && (-e - 1) + d.count <= 15) {
    out[n++] = '0';
    out[n++] = ',';
    for (int i = 0; i < -e - 1; ++i) out[n++] = '0';
    for (int i = 0; i < d.count; ++i) out[n++] = d.digits[i];
  } else {
    out[n++] = d.digits[0];
    if (d.count > 1) {
      out[n++] = ',';
      for (int i = 1; i < d.count; ++i) out[n++] = d.digits[i];
    }
    out[n++] = 'E';
    out[n++] = e < 0 ? '-' : '+';
    const int magnitude = e < 0 ? -e : e;
    if (magnitude >= 100) out[n++] = static_cast<char>('0' + magnitude / 100);
    out[n++] = static_cast<char>('0' + magnitude / 10 % 10);
    out[n++] = static_cast<char>('0' + magnitude % 10);
  }
  return n;
}

// Currency: the application hands a currency value over, which holds four
// decimals exactly; the shortest decimal form of the double is rounded half
// to even at the fourth decimal, so 0.00015 (stored a hair below) still gives
// 0,0002 as the application shows it.
int currencyText(double value, char* out) {
  if (value == 0 || !std::isfinite(value)) return generalNumberText(value, out);
  Decimal d = decompose(value, -1);
  // Digits before the decimal point: d.exponent + 1 (may be <= 0).
  int pointPos = d.exponent + 1;
  const int keep = pointPos + 4;  // digits kept: up to the fourth decimal
  if (keep < d.count) {
    if (keep < 0) return copy(out, "0");
    const char rounding = d.digits[keep];
    bool restNonZero = false;
    for (int i = keep + 1; i < d.count; ++i) restNonZero = restNonZero || d.digits[i] != '0';
    const bool lastOdd = keep > 0 && ((d.digits[keep - 1] - '0') % 2 == 1);
    const bool up = rounding > '5' || (rounding == '5' && (restNonZero || lastOdd));
    d.count = keep;
    if (up) {
      int i = keep - 1;
      while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
      if (i >= 0) {
        ++d.digits[i];
      } else {
        std::memmove(d.digits + 1, d.digits, static_cast<std::size_t>(d.count));
        d.digits[0] = '1';
        ++d.count;
        ++pointPos;
      }
    }
    while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
    if (d.count == 0) return copy(out, "0");
  }
  int n = 0;
  if (d.negative) out[n++] = '-';
  if (pointPos <= 0) {
    out[n++] = '0';
  } else {
    for (int i = 0; i < pointPos && n < 400; ++i) out[n++] = i < d.count ? d.digits[i] : '0';
  }
  if (d.count > pointPos) {
    out[n++] = ',';
    for (int i = pointPos; i < 0; ++i) out[n++] = '0';
    for (int i = pointPos < 0 ? 0 : pointPos; i < d.count; ++i) out[n++] = d.digits[i];
  }
  return n;
}

void put2(char* out, int& n, int value) {
  out[n++] = static_cast<char>('0' + value / 10 % 10);
  out[n++] = static_cast<char>('0' + value % 10);
}

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's civil_from_days).
void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// Days from 1899-12-30 (serial 0 of the automation date) to 1970-01-01.
constexpr std::int64_t kAutomationEpochToUnix = 25569;
// 1904-01-01 counted from 1899-12-30.
constexpr std::int64_t k1904Offset = 1462;
// The automation date covers the years 100 to 9999.
constexpr std::int64_t kFirstAutomationDay = -657434;
constexpr std::int64_t kLastAutomationDay = 2958465;

// A serial in a date or time format. The automation layer hands such a value
// over as a date, which counts from 1899-12-30 whatever the workbook's date
// system; its text leaves out a midnight time, and a date of day zero shows
// the time alone.
int dateTimeText(double serial, bool date1904, char* out) {
  if (!std::isfinite(serial)) return generalNumberText(serial, out);
  const double whole = std::floor(serial);
  if (whole < -1e7 || whole > 1e7) return generalNumberText(serial, out);
  auto day = static_cast<std::int64_t>(whole);
  auto seconds = static_cast<std::int64_t>(std::nearbyint((serial - whole) * 86400.0));
  if (seconds >= 86400) {
    ++day;
    seconds = 0;
  }
  int n = 0;
  const auto putTime = [&] {
    put2(out, n, static_cast<int>(seconds / 3600));
    out[n++] = ':';
    put2(out, n, static_cast<int>(seconds / 60 % 60));
    out[n++] = ':';
    put2(out, n, static_cast<int>(seconds % 60));
  };
  if (!date1904 && day == 0) {
    putTime();
    return n;
  }
  int year = 0, month = 0, dayOfMonth = 0;
  if (!date1904 && day >= 1 && day <= 60) {
    // The 1900 date system counts a 29 February 1900 that never was; its
    // first sixty serials are one day off the calendar and shown as such.
    year = 1900;
    month = day <= 31 ? 1 : 2;
    dayOfMonth = static_cast<int>(day <= 31 ? day : day - 31);
  } else {
    const std::int64_t automationDay = day + (date1904 ? k1904Offset : 0);
    if (automationDay < kFirstAutomationDay || automationDay > kLastAutomationDay) return generalNumberText(serial, out);
    civilFromDays(automationDay - kAutomationEpochToUnix, year, month, dayOfMonth);
  }
  put2(out, n, dayOfMonth);
  out[n++] = '/';
  put2(out, n, month);
  out[n++] = '/';
  put2(out, n, year / 100);
  put2(out, n, year % 100);
  if (seconds != 0) {
    out[n++] = ' ';
    putTime();
  }
  return n;
}

int valueText(const Cell& cell, bool date1904, char* out) {
  if (cell.kind == Cell::Kind::Boolean) return copy(out, cell.boolean ? "-1" : "0");
  switch (cell.style) {
    case NumberStyle::General: break;
    case NumberStyle::Currency: return currencyText(cell.number, out);
    case NumberStyle::DateTime: return dateTimeText(cell.number, date1904, out);
  }
  return generalNumberText(cell.number, out);
}

}  // namespace

char* writeValueText(char* out, const Cell& cell, bool date1904) { return out + valueText(cell, date1904, out); }

QString cellText(const Cell& cell, bool date1904, const QString& address) {
  switch (cell.kind) {
    case Cell::Kind::Empty: return {};
    case Cell::Kind::Text: return cell.text;
    case Cell::Kind::Boolean: break;
    case Cell::Kind::Error:
      throw CellValueError(Texts::tr("Cell %1 holds the error value %2").arg(address, cell.text), address, cell.text);
    case Cell::Kind::Number: break;
  }
  char text[kMaxValueText];
  return QString::fromLatin1(text, valueText(cell, date1904, text));
}

}  // namespace conversor
