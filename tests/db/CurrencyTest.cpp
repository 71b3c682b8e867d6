/*
 * Checks money held as a 64-bit count of ten-thousandths: text parsed into ticks, ticks printed
 * back as text, and ticks rescaled to and from integers with another number of decimals. Expected
 * values are compared as whole ticks or exact text, so no floating point tolerance hides an error.
 * Parsing and rescaling share two rules, rounding half away from zero and raising ConversionError
 * when a result leaves 64 bits.
 */
#include <gtest/gtest.h>

#include <limits>

#include "util/Currency.h"
#include "util/Error.h"

using conversor::ConversionError;
using conversor::Currency;

namespace {

// One tick is a ten-thousandth, so "1234,5" is expected as 1234.5 × 10000 = 12345000.
struct ParseCase {
  const char16_t* text;
  std::int64_t ticks;
};

TEST(CurrencyParse, AcceptsWorkbookNumbers) {
  const ParseCase cases[] = {
      {u"0", 0},
      {u"1234,5", 12345000},
      {u"  -30  ", -300000},
      {u"+7", 70000},
      {u"0,0009", 9},
      {u",5", 5000},
      {u"5,", 50000},
      {u"-0", 0},
      {u"00012,50", 125000},
      {u"1E3", 10000000},
      {u"1,5e-2", 150},
      {u"2,5E+1", 250000},
      {u"0E999999999", 0},
      {u"12345678901234,5678", 123456789012345678},
      // Rounded half away from zero at the fifth decimal.
      {u"0,00005", 1},
      {u"0,000049999", 0},
      {u"-0,00005", -1},
      {u"2,71828", 27183},
      {u"-2,71825", -27183},
      {u"2,71824", 27182},
      {u"0,000001", 0},
      {u"922337203685477,5807", std::numeric_limits<std::int64_t>::max()},
      {u"-922337203685477,5807", -std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(Currency::parse(text).ticks(), c.ticks) << text.toStdString();
  }
}

TEST(CurrencyParse, RefusesWhatIsNotANumber) {
  const char16_t* cases[] = {
      u"", u" ", u"-", u"+", u",", u"1.5", u"1.000,5", u"1,2,3", u"1 000", u"\t1", u"1\t", u"1\u00a0",
      u"abc", u"1E", u"1E+", u"E5", u"--1", u"1-", u"0x10", u"1,5%", u"R$ 10", u"1e5,5",
      // Beyond 64 bits of ten-thousandths.
      u"922337203685477,5808", u"1E15", u"99999999999999999999", u"-1E300",
  };
  for (const char16_t* raw : cases) {
    const QString text = QString::fromUtf16(raw);
    try {
      Currency::parse(text);
      ADD_FAILURE() << "accepted: '" << text.toStdString() << "'";
    } catch (const ConversionError& e) {
      // The message quotes the input unchanged, blanks included, and has one wording for malformed
      // text and for numbers out of range.
      EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid floating point value").arg(text));
    }
  }
}

TEST(CurrencyParse, TheDecimalSeparatorIsTheSettingsOne) {
  EXPECT_EQ(Currency::parse(QStringLiteral("1.25"), u'.').ticks(), 12500);
  EXPECT_THROW(Currency::parse(QStringLiteral("1,25"), u'.'), ConversionError);
}

TEST(CurrencyText, AtMostFourDecimalsNoTrailingZeros) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {12345000, "1234,5"},
      {1000000, "100"},
      {-300000, "-30"},
      {9, "0,0009"},
      {-9, "-0,0009"},
      {-5000, "-0,5"},
      {0, "0"},
      {10, "0,001"},
      {123456789012345678, "12345678901234,5678"},
      {std::numeric_limits<std::int64_t>::max(), "922337203685477,5807"},
      {std::numeric_limits<std::int64_t>::min(), "-922337203685477,5808"},
  };
  // The smallest 64-bit value has no positive counterpart, so printing it by negating first would
  // overflow; its row pins the digits that end in 5808.
  for (const auto& [ticks, text] : cases) {
    EXPECT_EQ(Currency::fromTicks(ticks).toText(), QString::fromLatin1(text));
  }
  EXPECT_EQ(Currency::fromTicks(12345000).toText(u'.'), QStringLiteral("1234.5"));
}

TEST(CurrencyScale, ConvertsByIntegerArithmetic) {
  // A column with fewer decimals rounds half away from zero.
  EXPECT_EQ(Currency::fromTicks(10050).toScaled(2), 101);
  // -10050 ticks are -1,0050, or -100.5 hundredths, which rounds away from zero to -101.
  EXPECT_EQ(Currency::fromTicks(-10050).toScaled(2), -101);
  EXPECT_EQ(Currency::fromTicks(10049).toScaled(2), 100);
  EXPECT_EQ(Currency::fromTicks(5).toScaled(0), 0);
  EXPECT_EQ(Currency::fromTicks(5000).toScaled(0), 1);
  EXPECT_EQ(Currency::fromTicks(1).toScaled(6), 100);
  // Six decimals to four divides by 100: 1234550 is 12345.5 ticks and rounds to 12346.
  EXPECT_EQ(Currency::fromScaled(1234550, 6).ticks(), 12346);
  EXPECT_EQ(Currency::fromScaled(-1234550, 6).ticks(), -12346);
  EXPECT_EQ(Currency::fromScaled(1234549, 6).ticks(), 12345);
  EXPECT_EQ(Currency::fromScaled(17050, 2).ticks(), 1705000);
  EXPECT_EQ(Currency::fromScaled(-30, 0).ticks(), -300000);
  // Out of 64 bits is an error, never a wrapped value.
  EXPECT_THROW(Currency::fromScaled(std::numeric_limits<std::int64_t>::max(), 0), ConversionError);
  // Going from four decimals to six multiplies by 100, which the largest tick count cannot take.
  EXPECT_THROW(Currency::fromTicks(std::numeric_limits<std::int64_t>::max()).toScaled(6), ConversionError);
}

}  // namespace
