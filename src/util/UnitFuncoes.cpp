/*
 * Text helpers that return a new text and leave their argument unchanged, followed by the
 * check-digit validation of the two taxpayer numbers. ValidaCPF and ValidaCNPJ only supply weight
 * tables; validateModulus11 does the work for both, reading digits through digitAt, which throws
 * on anything else.
 */
#include "util/UnitFuncoes.h"

#include <algorithm>

#include "util/Error.h"

namespace conversor {

QString Trim(const QString& text) {
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text[first].unicode() <= 32) ++first;
  while (last > first && text[last - 1].unicode() <= 32) --last;
  if (first == 0 && last == text.size()) return text;
  return text.mid(first, last - first);
}

// The separators travel with their parts: "25/12/2024" gives "12/" + "25/" + "2024".
QString InverteDiaMes(const QString& text) {
  // QString::mid cuts each range to the text's length by itself.
  return text.mid(3, 3) + text.mid(0, 3) + text.mid(6, 4);
}

QString VirgulaParaPonto(const QString& text) {
  QString result = text;
  return result.replace(u',', u'.');
}

QString PontoParaVirgula(const QString& text) {
  QString result = text;
  return result.replace(u'.', u',');
}

// The cut keeps the leftmost characters, so the padding count is never negative. Width 11 turns
// "123456789" into "00123456789", and an empty text into eleven zeros.
QString ZerosAEsquerda(int width, const QString& text) {
  if (width <= 0) return {};
  const QString kept = Trim(text).left(width);
  return QString(width - kept.size(), u'0') + kept;
}

QString TrocaPorEspaco(const QString& text, const QString& character) {
  if (character.size() != 1) return text;
  QString result = text;
  return result.replace(character[0], u' ');
}

// Walks from the end so that the first separator met is the rightmost, then reverses what it
// collected: "1.234,50" gives "1234,50" and "1,234,5" gives "1234,5".
QString SomenteNumeros(const QString& text, QChar decimalSeparator) {
  if (text.isEmpty()) return {};
  QString reversed;
  reversed.reserve(text.size());
  bool separatorKept = false;
  for (qsizetype i = text.size() - 1; i >= 0; --i) {
    const QChar c = text[i];
    if (c.unicode() > 255) continue;
    if (c >= u'0' && c <= u'9') {
      reversed.append(c);
    } else if (c == decimalSeparator) {
      if (!separatorKept) reversed.append(c);
      separatorKept = true;
    } else if ((c == u'+' || c == u'-') && i == 0) {
      reversed.append(c);
    }
  }
  std::reverse(reversed.begin(), reversed.end());
  return reversed;
}

QString RemoveApostrofo(const QString& text) {
  QString result = text;
  return result.remove(u'\'');
}

namespace {

int digitAt(const QString& text, qsizetype index) {
  if (index >= text.size())
    throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text.mid(index, 1)));
  const QChar c = text[index];
  if (c < u'0' || c > u'9') throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(c));
  return c.unicode() - '0';
}

// Remainders 0 and 1 would give 11 and 10, which are not single digits; both become 0.
int checkDigit(int sum) {
  const int digit = 11 - sum % 11;
  return digit >= 10 ? 0 : digit;
}

// Needed because repeated digits can satisfy the arithmetic: eleven ones yield the check digits 1
// and 1.
bool allCharactersEqual(const QString& text) {
  for (qsizetype i = 1; i < text.size(); ++i)
    if (text[i] != text[i - 1]) return false;
  return true;
}

// The modulus-11 check shared by both registries: `weights1` weighs the base
// digits for the first check digit; the second check digit weighs the base
// digits with `weights2` and the first check digit with 2.
template <std::size_t N>
bool validateModulus11(const QString& text, const int (&weights1)[N], const int (&weights2)[N]) {
  // A blank text is merely invalid, but one with fewer than N characters throws in digitAt. Digits
  // are read from the untrimmed text, so a leading blank throws too.
  if (Trim(text).isEmpty()) return false;
  int digits[N];
  for (std::size_t i = 0; i < N; ++i) digits[i] = digitAt(text, static_cast<qsizetype>(i));
  int sum1 = 0;
  int sum2 = 0;
  for (std::size_t i = 0; i < N; ++i) {
    sum1 += weights1[i] * digits[i];
    sum2 += weights2[i] * digits[i];
  }
  const int c1 = checkDigit(sum1);
  // For 123456789 the first sum is 210, remainder 1, digit 0; the second is 255 + 2 * 0, remainder
  // 2, digit 9, so "09" must follow.
  const int c2 = checkDigit(sum2 + 2 * c1);
  const QString expected = QString::number(c1) + QString::number(c2);
  const bool agree = text.size() >= static_cast<qsizetype>(N + 2) && text.mid(N, 2) == expected;
  return agree && !allCharactersEqual(text);
}

}  // namespace

bool ValidaCPF(const QString& text) {
  static const int kFirst[9] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
  static const int kSecond[9] = {11, 10, 9, 8, 7, 6, 5, 4, 3};
  return validateModulus11(text, kFirst, kSecond);
}

bool ValidaCNPJ(const QString& text) {
  static const int kFirst[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  static const int kSecond[12] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3};
  return validateModulus11(text, kFirst, kSecond);
}

}  // namespace conversor
