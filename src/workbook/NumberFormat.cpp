#include "workbook/NumberFormat.h"

namespace conversor {

NumberStyle numberStyleOf(int builtinId, const QString& formatCode) {
  if (formatCode.isEmpty()) {
    if (builtinId >= 5 && builtinId <= 8) return NumberStyle::Currency;
    if ((builtinId >= 14 && builtinId <= 22) || (builtinId >= 45 && builtinId <= 47)) return NumberStyle::DateTime;
  }
  return NumberStyle::General;
}

}  // namespace conversor
