#include "routines/FailedRows.h"

#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "routines/Routine.h"
#include "routines/RunLog.h"
#include "util/Error.h"
#include "workbook/Workbook.h"
#include "workbook/XlsxFile.h"

namespace conversor {

namespace {

struct Texts {
  Q_DECLARE_TR_FUNCTIONS(FailedRows)
};

QString cannotWriteText() { return Texts::tr("Cannot write the failed rows to %1: %2"); }

// The columns a sheet has, A to XFD.
constexpr int kColumns = 16384;

const QString kReasonHeading = QStringLiteral("Motivo");

// In the workbook format a text's "_xHHHH_" stands for the character HHHH:
// an underscore that would start one is written as "_x005F_" (itself an
// underscore), so that the text reads back as it was. Each such underscore
// is escaped, overlapping ones too ("_x0041_x0042_"), as a reader takes
// them from the left. A leading byte-order mark is written as "_xFEFF_":
// as the character itself, UTF-8 decoders take it for a mark and drop it.
QString escapedText(const QString& text) {
  QString out;
  qsizetype from = 0;
  if (text.startsWith(QChar(0xFEFF))) {
    out = QStringLiteral("_xFEFF_");
    from = 1;
  }
  if (!text.contains(u"_x")) return from == 0 ? text : out + text.mid(1);
  const auto isHex = [](QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
  };
  const auto startsEscape = [&](qsizetype i) {
    if (text[i] != u'_' || i + 6 >= text.size() || text[i + 1] != u'x' || text[i + 6] != u'_') return false;
    for (qsizetype k = i + 2; k < i + 6; ++k)
      if (!isHex(text[k])) return false;
    return true;
  };
  out.reserve(text.size() + 12);
  for (qsizetype i = from; i < text.size(); ++i) {
    if (startsEscape(i)) out += u"_x005F";
    out += text[i];
  }
  return out;
}

// Days from the 1904 epoch to the 1900 one: the file is written in the
// usual 1900 dates whatever the source used.
constexpr double kDays1904 = 1462;

// Copies one row of the source: each cell keeps its kind, and a number the
// style its format gave it, so that the routine reads the same text again.
class RowCopier {
 public:
  RowCopier(const XlsxFile& file, lxw_worksheet* sheet, const Sheet& source)
      : file_(file), sheet_(sheet), source_(source) {
    currency_ = workbook_add_format(file.get());
    format_set_num_format(currency_, "\"R$\" #,##0.00");
    date_ = workbook_add_format(file.get());
    format_set_num_format(date_, "dd/mm/yyyy");
    dateTime_ = workbook_add_format(file.get());
    format_set_num_format(dateTime_, "dd/mm/yyyy hh:mm:ss");
  }

  void copy(int sourceRow, lxw_row_t to) {
    for (Sheet::RowCursor cell(source_, sourceRow); cell.next();) {
      const auto column = static_cast<lxw_col_t>(cell.column());
      switch (cell.kind()) {
        case Cell::Kind::Empty: break;
        case Cell::Kind::Text:
        case Cell::Kind::Error:
          // A string stays a string: nothing a workbook held becomes a formula.
          writeText(to, column, cell.text().toString());
          break;
        case Cell::Kind::Boolean:
          file_.check(worksheet_write_boolean(sheet_, to, column, cell.boolean() ? 1 : 0, nullptr));
          break;
        case Cell::Kind::Number:
          // A number the workbook format cannot hold (an .xls infinity or
          // NaN) goes as the text it showed: what a routine read of it.
          if (!std::isfinite(cell.number())) {
            char text[kMaxValueText];
            const char* end = writeValueText(text, cell.value(), source_.date1904);
            writeText(to, column, QString::fromLatin1(text, end - text));
          } else {
            file_.check(writeNumber(to, column, cell.number(), cell.style()));
          }
          break;
      }
    }
  }

  // A text as the file holds it: escaped, and cut to the most a cell holds.
  static QByteArray utf8(const QString& text) { return escapedText(text.left(32767)).toUtf8(); }

 private:
  void writeText(lxw_row_t row, lxw_col_t column, const QString& text) {
    file_.check(worksheet_write_string(sheet_, row, column, utf8(text).constData(), nullptr));
  }

  lxw_error writeNumber(lxw_row_t row, lxw_col_t column, double number, NumberStyle style) {
    switch (style) {
      case NumberStyle::General: return worksheet_write_number(sheet_, row, column, number, nullptr);
      case NumberStyle::Currency: return worksheet_write_number(sheet_, row, column, number, currency_);
      case NumberStyle::DateTime: {
        const double serial = source_.date1904 ? number + kDays1904 : number;
        return worksheet_write_number(sheet_, row, column, serial, serial == int(serial) ? date_ : dateTime_);
      }
    }
    return LXW_NO_ERROR;
  }

  const XlsxFile& file_;
  lxw_worksheet* sheet_;
  const Sheet& source_;
  lxw_format* currency_ = nullptr;
  lxw_format* date_ = nullptr;
  lxw_format* dateTime_ = nullptr;
};

}  // namespace

bool failedRowsFormat(const QString& path) { return QFileInfo(path).suffix().compare(u"xlsx", Qt::CaseInsensitive) == 0; }

FailedRowsSource failedRowsSource(const Routine& routine, const QString& workbookPath) {
  FailedRowsSource source{workbookPath, {}, routine.firstRow, -1};
  if (!routine.readsWorkbook()) return source;
  source.workbookHash = workbookHash(workbookPath);
  if (!routine.lastColumn.isEmpty())
    source.lastColumnRead = CellAddress::parse(routine.lastColumn.toString() + u'1').column;
  return source;
}

int saveFailedRows(const FailedRowsSource& source, std::span<const RowOutcome> outcomes, const QString& path) {
  if (!failedRowsFormat(path)) throw Error(cannotWriteText().arg(path, Texts::tr("the name must end in .xlsx")));
  const int firstRow = source.firstRow;
  std::vector<std::pair<int, const QString*>> failed;
  for (const RowOutcome& outcome : outcomes)
    if ((outcome.outcome == Outcome::Failed || outcome.outcome == Outcome::Refused) && outcome.row >= firstRow)
      failed.emplace_back(outcome.row, &outcome.detail);
  std::stable_sort(failed.begin(), failed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  // The rows are read from the file again, not kept from the run: copied
  // only while the file holds the bytes the run began with. Checked before
  // and after the read, so that a file replaced while it is read is caught
  // too.
  const auto checkUnchanged = [&] {
    if (workbookHash(source.workbookPath) != source.workbookHash)
      throw Error(cannotWriteText().arg(
          path, Texts::tr("the workbook %1 changed after the run read it; run the routine on it again to find "
                          "its failed rows")
                    .arg(source.workbookPath)));
  };
  checkUnchanged();
  std::optional<Workbook> workbook;
  try {
    workbook.emplace(source.workbookPath);
  } catch (const Error& e) {
    throw Error(cannotWriteText().arg(path, e.message()));
  }
  checkUnchanged();
  const Sheet& sheet = workbook->sheet();
  // After every column the sheet uses, and every column the routine reads:
  // a row whose last cells are empty must find them empty again when the
  // mended workbook is run.
  int reasonColumn = source.lastColumnRead + 1;
  for (int row = 1; row <= sheet.lastRow(); ++row) reasonColumn = std::max(reasonColumn, sheet.columnCount(row));
  // No column is left after the last: the reasons go beside, on a sheet the
  // readers do not read.
  const bool reasonsApart = reasonColumn >= kColumns;

  XlsxFile file(path, cannotWriteText());
  lxw_worksheet* out = file.addSheet(QStringLiteral("Plan1"));
  lxw_worksheet* reasons = reasonsApart ? file.addSheet(kReasonHeading) : out;
  const auto reasonAt = static_cast<lxw_col_t>(reasonsApart ? 0 : reasonColumn);
  RowCopier copier(file, out, sheet);
  file.check(worksheet_set_column(reasons, reasonAt, reasonAt, 60, nullptr));
  for (int row = 1; row < firstRow; ++row) {
    copier.copy(row, lxw_row_t(row - 1));
    if (row == firstRow - 1)
      file.check(worksheet_write_string(reasons, lxw_row_t(row - 1), reasonAt, kReasonHeading.toUtf8().constData(),
                                        nullptr));
  }
  lxw_row_t at = lxw_row_t(firstRow - 1);
  int written = 0;
  for (std::size_t i = 0; i < failed.size(); ++i) {
    // One line per row, should a row be in the outcomes twice.
    if (i > 0 && failed[i].first == failed[i - 1].first) continue;
    copier.copy(failed[i].first, at);
    file.check(worksheet_write_string(reasons, at, reasonAt, RowCopier::utf8(*failed[i].second).constData(), nullptr));
    ++at;
    ++written;
  }
  file.commit();
  return written;
}

}  // namespace conversor
