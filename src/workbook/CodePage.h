#pragma once

// The code pages of the byte strings of Excel 2.x to 5/95 workbooks.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <array>
#include <cstdint>

namespace conversor {

// Decodes the byte strings of a BIFF2 to BIFF5 workbook in its CODEPAGE.
// Single-byte code pages go through a 256-entry table built once; the East
// Asian ones through the converter, string by string.
class CodePage {
 public:
  explicit CodePage(int codePage) {
    QByteArray name = nameOf(codePage);
    QStringDecoder probe(name.constData());
    if (!probe.isValid()) {
      name = "windows-1252";
      probe = QStringDecoder(name.constData());
    }
    multiByte_ = isMultiByte(codePage) && probe.isValid();
    name_ = name;
    for (int i = 0; i < 256; ++i) table_[static_cast<std::size_t>(i)] = static_cast<char16_t>(i);
    if (!multiByte_ && probe.isValid()) {
      char high[128];
      for (int i = 0; i < 128; ++i) high[i] = static_cast<char>(0x80 + i);
      const QString decoded = probe.decode(QByteArrayView(high, 128));
      // One character per byte, as a single-byte code page gives; bytes it
      // leaves undefined stay as their Latin-1 character.
      if (decoded.size() == 128)
        for (int i = 0; i < 128; ++i) table_[static_cast<std::size_t>(0x80 + i)] = decoded[i].unicode();
    }
  }

  QString decode(const std::uint8_t* bytes, std::size_t length) const {
    if (multiByte_) {
      QStringDecoder decoder(name_.constData());
      return decoder.decode(QByteArrayView(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length)));
    }
    QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (std::size_t i = 0; i < length; ++i) out[i] = table_[bytes[i]];
    return text;
  }

 private:
  static bool isMultiByte(int codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361 ||
           codePage == 65001 || (codePage >= 10001 && codePage <= 10008);
  }
  static QByteArray nameOf(int codePage) {
    switch (codePage) {
      case 367: return "US-ASCII";
      case 932: return "Shift_JIS";
      case 936: return "GBK";
      case 949: return "windows-949";
      case 950: return "Big5";
      case 1361: return "ibm-1361";
      case 10000:
      case 32768: return "macintosh";
      case 32769: return "windows-1252";
      case 65001: return "UTF-8";
      default: break;
    }
    if (codePage >= 1250 && codePage <= 1258) return "windows-" + QByteArray::number(codePage);
    if (codePage == 874) return "windows-874";
    if (codePage >= 10001 && codePage <= 10081) return "x-mac-" + QByteArray::number(codePage);
    if (codePage >= 437 && codePage <= 869) return "IBM" + QByteArray::number(codePage);
    return "windows-1252";
  }

  std::array<char16_t, 256> table_{};
  bool multiByte_ = false;
  QByteArray name_;
};

}  // namespace conversor
