#pragma once

// What the window's files share: the title its boxes carry, and the
// routine table's names as the window shows them.

#include <QString>
#include <string_view>

namespace conversor::app {

inline const QString kTitle = QStringLiteral("Sistema de Conversão do ZETRA 7");

inline QString fromLatin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace conversor::app
