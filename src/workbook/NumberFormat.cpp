#include "workbook/NumberFormat.h"

namespace conversor {

namespace {

// Built-in formats that the application shows as dates or times when the
// file stores no code for them: 14..22 everywhere, the rest in East Asian
// and Thai installations.
bool isBuiltinDate(int id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58) ||
         (id >= 71 && id <= 81);
}

// 5..8 are the currency formats; 42 and 44 are the accounting formats, whose
// built-in codes show the currency symbol.
bool isBuiltinCurrency(int id) { return (id >= 5 && id <= 8) || id == 42 || id == 44; }

// A code shows a date or time when, outside quoted text, escaped characters
// and [bracketed] parts (colours, conditions, locale tags, elapsed [h]), its
// date letters outweigh its digit placeholders. Counting both rather than
// looking for any date letter keeps codes such as 0.0 "h" or #,##0.00 m out;
// a zero weighs as much as a date letter because it is what number codes
// are made of.
bool isDateCode(const QString& code) {
  int dateWeight = 0;
  int numberWeight = 0;
  const qsizetype n = code.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = code[i].unicode();
    switch (c) {
      case u'"': {
        ++i;
        while (i < n && code[i] != u'"') ++i;
        break;
      }
      case u'\\':
      case u'_':
      case u'*': ++i; break;
      case u'[': {
        ++i;
        while (i < n && code[i] != u']') ++i;
        break;
      }
      case u'y': case u'Y': case u'm': case u'M': case u'd': case u'D':
      case u'h': case u'H': case u's': case u'S': dateWeight += 5; break;
      case u'0': numberWeight += 5; break;
      case u'#': case u'?': numberWeight += 1; break;
      default: break;
    }
  }
  return dateWeight > numberWeight;
}

bool isCurrencySymbol(char16_t c) { return c == u'$' || c == u'\u20AC' || c == u'\u00A3' || c == u'\u00A5'; }

// A code shows a currency symbol: one written in the code, quoted or not
// ("R$", \$, €), or the symbol of a [$SYMBOL-LOCALE] tag. A tag without a
// symbol ([$-416]) only names the locale whose separators the number takes,
// and a $ after _ only reserves the width of one: neither shows a symbol, so
// neither makes the number an amount of money (shown with four decimals).
bool isCurrencyCode(const QString& code) {
  const qsizetype n = code.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = code[i].unicode();
    if (c == u'_') {
      ++i;
    } else if (c == u'\\') {
      if (++i < n && isCurrencySymbol(code[i].unicode())) return true;
    } else if (c == u'"') {
      for (++i; i < n && code[i] != u'"'; ++i)
        if (isCurrencySymbol(code[i].unicode())) return true;
    } else if (c == u'[') {
      const qsizetype close = code.indexOf(u']', i);
      const qsizetype end = close < 0 ? n : close;
      if (i + 1 < end && code[i + 1] == u'$') {
        const qsizetype dash = code.indexOf(u'-', i + 2);
        const qsizetype symbolEnd = dash < 0 || dash > end ? end : dash;
        if (symbolEnd > i + 2) return true;
      }
      i = end;
    } else if (isCurrencySymbol(c)) {
      return true;
    }
  }
  return false;
}

}  // namespace

NumberStyle numberStyleOf(int builtinId, const QString& formatCode) {
  if (formatCode.isEmpty()) {
    if (isBuiltinDate(builtinId)) return NumberStyle::DateTime;
    if (isBuiltinCurrency(builtinId)) return NumberStyle::Currency;
    return NumberStyle::General;
  }
  if (isDateCode(formatCode)) return NumberStyle::DateTime;
  if ((builtinId >= 5 && builtinId <= 8) || isCurrencyCode(formatCode)) return NumberStyle::Currency;
  return NumberStyle::General;
}

}  // namespace conversor
