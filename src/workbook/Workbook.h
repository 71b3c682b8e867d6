#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "util/Error.h"
#include "workbook/Sheet.h"

namespace conversor {

// A workbook that cannot be opened or read: the text names the file and the
// reason.
class WorkbookError : public Error {
 public:
  using Error::Error;
};

// A cell that holds an error value (#N/A, #DIV/0!, ...): it has no text, and
// reading it ends the run. The text names the cell and the error value.
class CellValueError : public Error {
 public:
  CellValueError(const QString& message, QString address, QString errorValue)
      : Error(message), address_(std::move(address)), errorValue_(std::move(errorValue)) {}
  const QString& address() const { return address_; }
  const QString& errorValue() const { return errorValue_; }

 private:
  QString address_;
  QString errorValue_;
};

// The text that a routine reads from a cell, as the spreadsheet application
// gave it under the Brazilian locale (decimal comma, dd/MM/yyyy dates).
// An error cell throws CellValueError naming `address`.
QString cellText(const Cell& cell, bool date1904, const QString& address);
// The text of a number or truth value cell as cellText gives it, written at
// `out` without a string of its own: ASCII, at most kMaxValueText
// characters. Returns the end of what it wrote.
constexpr int kMaxValueText = 520;
char* writeValueText(char* out, const Cell& cell, bool date1904);

// "A2" -> row 2, column 0. Throws Error on a malformed address.
struct CellAddress {
  int row = 0;
  int column = 0;
  static CellAddress parse(const QString& address);
  QString toString() const;
};

// A source workbook, opened by path and read by cell address: .xls of every
// Excel generation (BIFF2 to BIFF8), .xlsx and its macro-enabled and template
// forms, OpenDocument .ods and flat .fods, and .csv text. The kind is found
// from the file's content, not its name.
// The file is read whole on open and released before the constructor returns.
class Workbook {
 public:
  // Throws WorkbookError naming the path and the reason (missing, unreadable,
  // encrypted, not a workbook, damaged).
  explicit Workbook(const QString& path);

  const QString& path() const { return path_; }
  // The text of a cell, untrimmed; the caller trims.
  QString text(const QString& address) const;
  QString text(int row, int column) const;
  const Sheet& sheet() const { return sheet_; }

 private:
  QString path_;
  Sheet sheet_;
};

// A sheet takes memory for each of its cells; a damaged or hostile file that
// claims more than this many is refused rather than allowed to exhaust it.
constexpr long long kMaxSheetCells = 16LL * 1024 * 1024;
// Likewise for the bytes that its texts take (one byte a character where the
// text is Latin-1, two otherwise): a file of a few megabytes inflates to
// gigabytes of text.
constexpr long long kMaxSheetTextBytes = 128LL * 1024 * 1024;

// The readers behind Workbook; each throws WorkbookError, also for a first
// sheet of more than `maxCells` cells.
Sheet readXls(const QString& path, long long maxCells = kMaxSheetCells);
Sheet readXlsx(const QString& path, long long maxCells = kMaxSheetCells);
// A bare BIFF2, BIFF3 or BIFF4 stream (Excel 2.x to 4.0), no compound file.
Sheet readBiff234(const QString& path, long long maxCells = kMaxSheetCells);
// An OpenDocument spreadsheet: the zip package (.ods) or the flat XML (.fods).
Sheet readOds(const QString& path, long long maxCells = kMaxSheetCells);
// Whether a zip package is an OpenDocument one rather than an Office Open
// XML one (.xlsx). Throws WorkbookError when the file cannot be read.
bool isOpenDocumentPackage(const QString& path);
// Delimited text: every field is a text cell exactly as written.
Sheet readCsv(const QString& path, long long maxCells = kMaxSheetCells);

}  // namespace conversor
