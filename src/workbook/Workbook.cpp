#include "workbook/Workbook.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdint>

#include "workbook/FileName.h"
#include "workbook/ReaderSupport.h"

namespace conversor {

CellAddress CellAddress::parse(const QString& address) {
  CellAddress result;
  int i = 0;
  const int n = static_cast<int>(address.size());
  int column = 0;
  while (i < n && address[i].isLetter() && address[i].unicode() < 128) {
    column = column * 26 + (address[i].toUpper().unicode() - 'A' + 1);
    ++i;
    if (column > 16384) break;
  }
  int row = 0;
  const int digitsStart = i;
  while (i < n && address[i] >= u'0' && address[i] <= u'9' && row <= 1048576) {
    row = row * 10 + (address[i].unicode() - '0');
    ++i;
  }
  if (column == 0 || i == digitsStart || i != n || row < 1 || row > 1048576 || column > 16384)
    throw Error(QStringLiteral("'%1' is not a cell address").arg(address));
  result.row = row;
  result.column = column - 1;
  return result;
}

QString CellAddress::toString() const {
  QString letters;
  for (int c = column + 1; c > 0; c = (c - 1) / 26) letters.prepend(QChar(u'A' + (c - 1) % 26));
  return letters + QString::number(row);
}

namespace {

// This file's texts for the user, under one translation context.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(Workbook)
};

enum class Kind { Ole2, Zip, Biff234, Markup, Text, Empty };

std::uint16_t u16(const QByteArray& bytes, qsizetype at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) | (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

// A bare Excel 2.x-4.0 stream starts with a BOF record of a worksheet, a
// BIFF4 workbook's globals, a chart or a macro sheet.
bool isBiff234(const QByteArray& head) {
  if (head.size() < 8) return false;
  const std::uint16_t type = u16(head, 0);
  const std::uint16_t length = u16(head, 2);
  if (type != 0x0009 && type != 0x0209 && type != 0x0409) return false;
  if (length < 4 || length > 16) return false;
  const std::uint16_t substream = u16(head, 6);
  return substream == 0x0010 || substream == 0x0100 || substream == 0x0020 || substream == 0x0040;
}

// The head of a file in UTF-16 (with its byte order mark) as UTF-8, for
// what the markup tests look for; other heads as they are.
QByteArray asUtf8(const QByteArray& head) {
  const bool little = head.startsWith("\xFF\xFE");
  if (!little && !head.startsWith("\xFE\xFF")) return head;
  QString text;
  for (qsizetype i = 2; i + 1 < head.size(); i += 2) {
    const auto b0 = static_cast<std::uint8_t>(head[i]);
    const auto b1 = static_cast<std::uint8_t>(head[i + 1]);
    text += QChar(static_cast<char16_t>(little ? (b0 | b1 << 8) : (b1 | b0 << 8)));
  }
  return text.toUtf8();
}

// Markup (XML, a web page) rather than delimited text; of it, only the flat
// OpenDocument file (.fods) is a workbook that can be read.
bool isMarkup(QByteArray head) {
  if (head.startsWith("\xEF\xBB\xBF")) head.remove(0, 3);
  return head.trimmed().startsWith('<');
}

Kind sniff(const QString& path, QByteArray& head) {
  // Before any open: a named pipe's writer would lose what the sniffing read
  // took, and a device would be read for ever.
  if (const QString reason = notARegularFile(path); !reason.isEmpty()) throw cannotOpen(path, reason);
  QFile file;
  if (const QString reason = openForReading(file, path); !reason.isEmpty()) throw cannotOpen(path, reason);
  head = file.read(4096);
  static const char kOle2[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  if (head.isEmpty()) return Kind::Empty;
  if (head.size() >= 8 && head.left(8) == QByteArray(kOle2, 8)) return Kind::Ole2;
  if (head.startsWith("PK\x03\x04")) return Kind::Zip;
  if (isBiff234(head)) return Kind::Biff234;
  head = asUtf8(head);
  if (isMarkup(head)) return Kind::Markup;
  return Kind::Text;
}

Sheet read(const QString& path) {
  QByteArray head;
  switch (sniff(path, head)) {
    case Kind::Ole2: return readXls(path);
    case Kind::Zip: return isOpenDocumentPackage(path) ? readOds(path) : readXlsx(path);
    case Kind::Biff234: return readBiff234(path);
    case Kind::Markup:
      if (head.contains("<office:document")) return readOds(path);
      // Reading a web page saved as .xls line by line as text would give
      // the routine its tags for cells.
      throw WorkbookError(Texts::tr("Cannot open workbook %1: an XML file or web page, not an OpenDocument "
                                    "spreadsheet nor delimited text")
                              .arg(path));
    case Kind::Text: return readCsv(path);
    case Kind::Empty: throw WorkbookError(Texts::tr("Cannot open workbook %1: the file is empty").arg(path));
  }
  return {};
}

}  // namespace

Workbook::Workbook(const QString& path) : path_(path), sheet_(read(path)) {}

QString Workbook::text(const QString& address) const {
  const CellAddress a = CellAddress::parse(address);
  return cellText(sheet_.at(a.row, a.column), sheet_.date1904, address);
}

QString Workbook::text(int row, int column) const {
  const Cell cell = sheet_.at(row, column);
  if (cell.kind == Cell::Kind::Empty) return {};
  // Only an error cell's message needs the address; spelling it out for every
  // cell took more time than the rest of reading the cell.
  if (cell.kind != Cell::Kind::Error) return cellText(cell, sheet_.date1904, QString());
  return cellText(cell, sheet_.date1904, CellAddress{row, column}.toString());
}

}  // namespace conversor
