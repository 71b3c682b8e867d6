#include "workbook/Workbook.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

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

enum class Container { Ole2, Zip, Other };

Container sniff(const QString& path) {
  QFile file(path);
  if (!file.exists()) throw WorkbookError(QStringLiteral("Cannot open workbook %1: the file does not exist").arg(path));
  if (QFileInfo(path).isDir()) throw WorkbookError(QStringLiteral("Cannot open workbook %1: it is a folder").arg(path));
  if (!file.open(QIODevice::ReadOnly))
    throw WorkbookError(QStringLiteral("Cannot open workbook %1: %2").arg(path, file.errorString()));
  const QByteArray head = file.read(8);
  static const char kOle2[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  if (head.size() == 8 && head == QByteArray(kOle2, 8)) return Container::Ole2;
  if (head.startsWith("PK\x03\x04")) return Container::Zip;
  return Container::Other;
}

}  // namespace

Workbook::Workbook(const QString& path) : path_(path) {
  switch (sniff(path)) {
    case Container::Ole2: sheet_ = readXls(path); break;
    case Container::Zip: sheet_ = readXlsx(path); break;
    case Container::Other:
      throw WorkbookError(QStringLiteral("Cannot open workbook %1: not an .xls or .xlsx workbook").arg(path));
  }
}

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
