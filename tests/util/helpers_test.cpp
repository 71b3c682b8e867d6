/*
 * Pins down the exact results of the text helpers and of the CPF and CNPJ validators, mostly
 * through tables of input and expected output. Odd inputs such as empty, short, masked or overlong
 * text have fixed answers here too, so a change to a helper that alters one of them shows up as a
 * failing row.
 */
#include <gtest/gtest.h>

#include "util/Error.h"
#include "util/UnitFuncoes.h"

using namespace conversor;

namespace {

// One row of the table below; the plain function pointer lets helpers of the same signature share
// a single loop.
struct TextCase {
  const char* name;
  QString (*function)(const QString&);
  QString input;
  QString expected;
};

TEST(Helpers, TextFunctions) {
  // Tab, carriage return, line feed, NUL and character 31: trimming takes off control characters
  // at both ends, not just white space.
  const QString control = QString(QChar(9)) + QChar(13) + QChar(10) + QChar(0) + QChar(31);
  // The inverted dates fit taking characters 4 to 6, then 1 to 3, then 7 to 10. "01/03/2015" gives
  // "03/", "01/" and "2015", while "01/03" gives "03", "01/" and nothing, hence "0301/".
  const TextCase cases[] = {
      {"trim blanks and controls", Trim, control + u" ab c "_qs + control, u"ab c"_qs},
      {"trim keeps inner controls", Trim, u"a"_qs + QChar(9) + u"b"_qs, u"a"_qs + QChar(9) + u"b"_qs},
      {"trim keeps no-break space", Trim, QString(QChar(0xA0)) + u"x"_qs, QString(QChar(0xA0)) + u"x"_qs},
      {"trim of blanks only", Trim, u"  \t "_qs, u""_qs},
      {"invert day and month", InverteDiaMes, u"01/03/2015"_qs, u"03/01/2015"_qs},
      {"invert drops after 10", InverteDiaMes, u"01/03/2015 10:00"_qs, u"03/01/2015"_qs},
      {"invert of a short text", InverteDiaMes, u"01/03"_qs, u"0301/"_qs},
      {"invert of empty", InverteDiaMes, u""_qs, u""_qs},
      {"comma to point", VirgulaParaPonto, u"1,234,5"_qs, u"1.234.5"_qs},
      {"point to comma", PontoParaVirgula, u"120.5"_qs, u"120,5"_qs},
      {"apostrophes removed", RemoveApostrofo, u"D'Ávila ''x"_qs, u"DÁvila x"_qs},
  };
  for (const TextCase& c : cases) EXPECT_EQ(c.function(c.input), c.expected) << c.name;
}

// The input is trimmed, filled with zeros on the left and cut to the width, keeping the leftmost
// characters. Punctuation counts: the masked CPF loses its "-09" at width 11. A width of zero or
// less gives the empty text.
TEST(Helpers, ZerosAEsquerda) {
  const struct {
    int width;
    QString input;
    QString expected;
  } cases[] = {
      {9, u" 123 "_qs, u"000000123"_qs},
      {3, u"12345"_qs, u"123"_qs},
      {11, u"1234567890"_qs, u"01234567890"_qs},
      {11, u"123.456.789-09"_qs, u"123.456.789"_qs},
      {14, u""_qs, u"00000000000000"_qs},
      {4, u"\t\r\n"_qs, u"0000"_qs},
      {0, u"123"_qs, u""_qs},
      {-2, u"123"_qs, u""_qs},
  };
  for (const auto& c : cases) EXPECT_EQ(ZerosAEsquerda(c.width, c.input), c.expected) << c.width << " " << c.input.toStdString();
}

TEST(Helpers, TrocaPorEspaco) {
  EXPECT_EQ(TrocaPorEspaco(u"a`b`c\"d"_qs, u"`"_qs), u"a b c\"d"_qs);
  EXPECT_EQ(TrocaPorEspaco(u"a\"b"_qs, u"\""_qs), u"a b"_qs);
  EXPECT_EQ(TrocaPorEspaco(u"a``b"_qs, u""_qs), u"a``b"_qs);    // empty matches nothing
  EXPECT_EQ(TrocaPorEspaco(u"a``b"_qs, u"``"_qs), u"a``b"_qs);  // longer matches nothing
}

// A sign survives only at the start, and of several decimal separators only the last one stays:
// "1,2,3" becomes "12,3". The separator is a comma unless the second argument names another, as in
// the last check.
TEST(Helpers, SomenteNumeros) {
  const struct {
    QString input;
    QString expected;
  } cases[] = {
      {u""_qs, u""_qs},
      {u"123.456.789-09"_qs, u"12345678909"_qs},
      {u"R$ 1.234,56"_qs, u"1234,56"_qs},
      {u"-12a3"_qs, u"-123"_qs},
      {u"+7"_qs, u"+7"_qs},
      {u"4-5"_qs, u"45"_qs},
      {u"1,2,3"_qs, u"12,3"_qs},
      {u"1\u01002"_qs, u"12"_qs},
      {u"abc"_qs, u""_qs},
  };
  for (const auto& c : cases) EXPECT_EQ(SomenteNumeros(c.input), c.expected) << c.input.toStdString();
  EXPECT_EQ(SomenteNumeros(u"1.2.3"_qs, u'.'), u"12.3"_qs);
}

// In 52998224725 the first nine digits, weighted 10 down to 2, sum to 295; the remainder by 11 is
// 9, and 11 - 9 gives the check digit 2. With that digit included, weights 11 down to 2 give 347,
// remainder 6, and so 5. An ending of 24 therefore fails.
TEST(Helpers, ValidaCPFAndCNPJ) {
  const struct {
    bool (*validate)(const QString&);
    QString input;
    bool expected;
  } cases[] = {
      {ValidaCPF, u"52998224725"_qs, true},
      {ValidaCPF, u"52998224724"_qs, false},
      {ValidaCPF, u"00000000000"_qs, false},  // digits agree, all characters equal
      {ValidaCPF, u"11111111111"_qs, false},
      {ValidaCPF, u""_qs, false},
      {ValidaCPF, u"   "_qs, false},
      {ValidaCPF, u"5299822472"_qs, false},      // shorter than 11: no agreement
      {ValidaCPF, u"52998224725 "_qs, true},     // positions 10 and 11 only
      {ValidaCNPJ, u"11222333000181"_qs, true},
      {ValidaCNPJ, u"11222333000180"_qs, false},
      {ValidaCNPJ, u"11111111111111"_qs, false},
      {ValidaCNPJ, u"00000000000000"_qs, false},
      {ValidaCNPJ, u""_qs, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.validate(c.input), c.expected) << c.input.toStdString();
}

// The characters that enter the sums must be digits, so a mask or a leading blank raises an error
// instead of answering false. Empty and blank texts differ: the table above expects false for
// them.
TEST(Helpers, ValidaRaisesOnNonDigits) {
  EXPECT_THROW(ValidaCPF(u"123.456.789-09"_qs), ConversionError);
  EXPECT_THROW(ValidaCPF(u" 52998224725"_qs), ConversionError);  // the text itself, not trimmed
  EXPECT_THROW(ValidaCPF(u"1234"_qs), ConversionError);          // fewer than nine characters
  EXPECT_THROW(ValidaCNPJ(u"11.222.333/0001-81"_qs), ConversionError);
  EXPECT_NO_THROW(ValidaCPF(u"529982247XY"_qs));  // check positions are compared as text
}

}  // namespace
