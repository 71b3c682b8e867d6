// The texts that routines read from cells, case by case, and the styles that
// number formats give.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "workbook/NumberFormat.h"
#include "workbook/Workbook.h"

namespace conversor {
namespace {

// Builds a number cell as a reader would hand it over: the value together with the style its
// number format gave.
Cell number(double value, NumberStyle style = NumberStyle::General) {
  Cell cell;
  cell.kind = Cell::Kind::Number;
  cell.number = value;
  cell.style = style;
  return cell;
}

struct NumberCase {
  double value;
  const char* text;
};

TEST(CellText, GeneralNumbersHaveFifteenDigitsAndADecimalComma) {
  // Up to 15 digits before the comma are written plainly; a sixteenth brings the exponent, as in
  // 1e15. Small numbers stay plain while they are short: 1.5e-7 needs 8 decimals, but
  // 1.23456789012345e-5 would need 19 and takes an exponent of at least two digits. Trailing zeros
  // are dropped, and a negative zero loses its sign.
  const NumberCase cases[] = {
      {1234.5, "1234,5"},
      {12345678000195, "12345678000195"},
      {0.1 + 0.2, "0,3"},
      {1.0 / 3, "0,333333333333333"},
      {2.0 / 3, "0,666666666666667"},
      {1e20, "1E+20"},
      {1234567890123456, "1,23456789012346E+15"},
      {123456789012345, "123456789012345"},
      {-999999999999999, "-999999999999999"},
      {1e15, "1E+15"},
      {999999999999999.9, "1E+15"},  // rounding to 15 digits carries into a new digit
      {1.5e-7, "0,00000015"},
      {1e-5, "0,00001"},
      {1.23456789012345e-5, "1,23456789012345E-05"},
      {123456.7890123456, "123456,789012346"},
      {-0.0, "0"},
      {0, "0"},
      {-1234.5, "-1234,5"},
      {100, "100"},
      {1e-100, "1E-100"},
      {std::numeric_limits<double>::max(), "1,79769313486232E+308"},
      {-std::numeric_limits<double>::denorm_min(), "-4,94065645841247E-324"},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(cellText(number(c.value), false, QStringLiteral("A1")), QString::fromUtf8(c.text)) << c.value;
    // The listing's form writes the same characters.
    char written[kMaxValueText];
    // The string ends where the return value of writeValueText says, so the check does not rely on
    // a terminating zero in the buffer.
    EXPECT_EQ(std::string(written, writeValueText(written, number(c.value), false)), c.text) << c.value;
  }
}

TEST(CellText, CurrencyIsExactToFourDecimalsWithoutExponent) {
  // A 1 and 300 zeros, 301 characters. The double nearest to 1e300 has other digits further down,
  // but the text shows zeros there. The string must outlive `cases`, which keeps only a pointer to
  // its characters.
  const std::string huge = "1" + std::string(300, '0');
  // Rounding to four decimals comes first, then trailing zeros go: 12.00004999 becomes 12,0000 and
  // then 12. A value that rounds to zero loses its sign, so -0.00001 gives "0", while -0.00006
  // rounds to -0,0001 and keeps it. Large values are written out in full, unlike in the General
  // style.
  const NumberCase cases[] = {
      {1234.56789, "1234,5679"},
      {0.00015, "0,0002"},  // stored a hair below, shown as written
      {0.00025, "0,0002"},  // a tie goes to the even digit
      {0.00005, "0"},
      {-0.00001, "0"},
      {-0.00006, "-0,0001"},
      {99999.99995, "100000"},
      {12.00004999, "12"},
      {-30, "-30"},
      {170.5, "170,5"},
      {0.1 + 0.2, "0,3"},
      {1e20, "100000000000000000000"},
      {1e300, huge.c_str()},  // the longest texts there are
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(cellText(number(c.value, NumberStyle::Currency), false, QStringLiteral("A1")), QString::fromUtf8(c.text))
        << c.value;
    char written[kMaxValueText];
    EXPECT_EQ(std::string(written, writeValueText(written, number(c.value, NumberStyle::Currency), false)), c.text)
        << c.value;
  }
}

// The whole part of `serial` counts days and the fraction is the time of day; `date1904` says
// which day the count starts from.
struct DateCase {
  double serial;
  bool date1904;
  const char* text;
};

TEST(CellText, DatesAndTimesAsTheLocaleWritesThem) {
  // The time is rounded to whole seconds and left out when it comes to midnight, so 0.4 seconds
  // past 45000 gives the bare date. In the 1900 system a serial within day 0 has no date and gives
  // only a time; in the 1904 system day 0 is a real date. Below zero the fraction still counts
  // forward: -1.2 is day -2 plus 0.8 of a day, which is 19:12.
  const DateCase cases[] = {
      {45000, false, "15/03/2023"},
      {45000.5, false, "15/03/2023 12:00:00"},
      {45000 + 59.6 / 86400, false, "15/03/2023 00:01:00"},  // seconds rounded
      {45000 + 0.4 / 86400, false, "15/03/2023"},
      {45000.9999999, false, "16/03/2023"},  // rounds into the next day
      {0.75, false, "18:00:00"},
      {0, false, "00:00:00"},
      {1, false, "01/01/1900"},
      {59, false, "28/02/1900"},
      {60, false, "29/02/1900"},  // the day the 1900 date system invents
      {61, false, "01/03/1900"},
      {-1.2, false, "28/12/1899 19:12:00"},
      {2958465, false, "31/12/9999"},
      {2958466, false, "2958466"},  // past the last date: the plain number
      {0, true, "01/01/1904"},
      {0.5, true, "01/01/1904 12:00:00"},
      {1462, true, "02/01/1908"},
  };
  for (const DateCase& c : cases)
    EXPECT_EQ(cellText(number(c.serial, NumberStyle::DateTime), c.date1904, QStringLiteral("A1")),
              QString::fromUtf8(c.text))
        << c.serial << (c.date1904 ? " (1904)" : "");
}

TEST(CellText, TextsBooleansAndEmptyCells) {
  Cell text;
  text.kind = Cell::Kind::Text;
  text.text = QStringLiteral("  Conceição\r\n ");
  EXPECT_EQ(cellText(text, false, QStringLiteral("B2")), text.text);  // untrimmed: the caller trims

  // True reads as -1 and false as 0, the same texts that the file readers' tests expect of boolean
  // cells.
  Cell yes;
  yes.kind = Cell::Kind::Boolean;
  yes.boolean = true;
  Cell no = yes;
  no.boolean = false;
  EXPECT_EQ(cellText(yes, false, QStringLiteral("B2")), QStringLiteral("-1"));
  EXPECT_EQ(cellText(no, false, QStringLiteral("B2")), QStringLiteral("0"));

  // A default-made cell stands for an empty one; it gives an empty text and does not throw.
  EXPECT_EQ(cellText(Cell{}, false, QStringLiteral("B2")), QString());
}

TEST(CellText, AnErrorCellThrowsNamingTheCellAndTheValue) {
  Cell error;
  error.kind = Cell::Kind::Error;
  // An error cell keeps its error value in the same field that a text cell uses for its text.
  error.text = QStringLiteral("#N/A");
  try {
    cellText(error, false, QStringLiteral("A7"));
    FAIL() << "no exception";
  } catch (const CellValueError& e) {
    // The address comes from the argument, since the cell itself does not know where it stands.
    EXPECT_EQ(e.message(), QStringLiteral("Cell A7 holds the error value #N/A"));
    EXPECT_EQ(e.address(), QStringLiteral("A7"));
    EXPECT_EQ(e.errorValue(), QStringLiteral("#N/A"));
  }
}

// A built-in or custom format id with its code; an empty `code` leaves only the id to judge by.
struct StyleCase {
  int id;
  const char* code;
  NumberStyle style;
};

TEST(NumberFormat, StyleFromBuiltinIdAndCode) {
  // A stored code decides over the id, so 14 with "0.00" is a plain number; the ids 5 to 8 are the
  // exception and stay currency. With no code the id alone decides, and 164 without one falls back
  // to General. Within a code only the characters that stand for themselves count: quoted or
  // escaped letters do not make a date, yet a quoted or escaped currency symbol does make a
  // currency.
  const StyleCase cases[] = {
      {0, "", NumberStyle::General},
      {2, "", NumberStyle::General},
      {14, "", NumberStyle::DateTime},
      {22, "", NumberStyle::DateTime},
      {45, "", NumberStyle::DateTime},
      {47, "", NumberStyle::DateTime},
      {5, "", NumberStyle::Currency},
      {8, "", NumberStyle::Currency},
      {44, "", NumberStyle::Currency},
      {164, "", NumberStyle::General},
      {164, "General", NumberStyle::General},
      {164, "@", NumberStyle::General},
      {164, "0.00", NumberStyle::General},
      {164, "#,##0.00;[Red]-#,##0.00", NumberStyle::General},
      {164, "0.00E+00", NumberStyle::General},
      {164, "#,##0.00 \"m\"", NumberStyle::General},  // quoted letters are not a date
      {164, "0.0\\h", NumberStyle::General},          // nor escaped ones
      {164, "dd/mm/yyyy", NumberStyle::DateTime},
      {164, "d/m/yy h:mm", NumberStyle::DateTime},
      {164, "[h]:mm:ss", NumberStyle::DateTime},
      {164, "mm:ss.0", NumberStyle::DateTime},
      {164, "hh:mm AM/PM", NumberStyle::DateTime},
      {164, "[$-416]dd/mm/yyyy", NumberStyle::DateTime},  // a date wins over a locale tag
      {164, "\"R$\" #,##0.00", NumberStyle::Currency},
      {164, "R$ #,##0.00;[Red]-R$ #,##0.00", NumberStyle::Currency},
      {164, "[$€-407] #,##0.00", NumberStyle::Currency},
      {164, "[$R$-416] #,##0.00", NumberStyle::Currency},
      {164, "[$USD-409] #,##0.00", NumberStyle::Currency},
      {164, "\\$#,##0.00", NumberStyle::Currency},
      {164, "[$-416]0.00", NumberStyle::General},  // a locale tag without a symbol is no currency
      {164, "[$-416]#,##0.00", NumberStyle::General},
      {164, "[Red][$-416]#,##0.00;-#,##0.00", NumberStyle::General},
      {164, "#,##0.00_$;-#,##0.00_$", NumberStyle::General},  // _ reserves the width of a symbol, not shown
      {164, "£#,##0", NumberStyle::Currency},
      {164, "¥#,##0", NumberStyle::Currency},
      {7, "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)", NumberStyle::Currency},
      {6, "#,##0;[Red]-#,##0", NumberStyle::Currency},  // 5..8 are currency whatever the code shows
      {14, "0.00", NumberStyle::General},               // the stored code wins over the id
  };
  for (const StyleCase& c : cases)
    EXPECT_EQ(numberStyleOf(c.id, QString::fromUtf8(c.code)), c.style) << c.id << " " << c.code;
}

}  // namespace
}  // namespace conversor
