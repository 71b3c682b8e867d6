#include "routines/FailedRows.h"

#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "util/Error.h"
#include "workbook/Workbook.h"
#include "workbook/XlsxFile.h"

namespace conversor {

namespace {

struct Texts {
  Q_DECLARE_TR_FUNCTIONS(FailedRows)
};

QString cannotWriteText() { return Texts::tr("Cannot write the failed rows to %1: %2"); }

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
          file_.check(worksheet_write_string(sheet_, to, column, utf8(cell.text().toString()).constData(), nullptr));
          break;
        case Cell::Kind::Boolean:
          file_.check(worksheet_write_boolean(sheet_, to, column, cell.boolean() ? 1 : 0, nullptr));
          break;
        case Cell::Kind::Number: file_.check(writeNumber(to, column, cell.number(), cell.style())); break;
      }
    }
  }

  static QByteArray utf8(const QString& text) { return text.left(32767).toUtf8(); }

 private:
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

int saveFailedRows(const QString& workbookPath, int firstRow, std::span<const RowOutcome> outcomes,
                   const QString& path) {
  if (!failedRowsFormat(path)) throw Error(cannotWriteText().arg(path, Texts::tr("the name must end in .xlsx")));
  std::vector<std::pair<int, const QString*>> failed;
  for (const RowOutcome& outcome : outcomes)
    if ((outcome.outcome == Outcome::Failed || outcome.outcome == Outcome::Refused) && outcome.row >= firstRow)
      failed.emplace_back(outcome.row, &outcome.detail);
  std::stable_sort(failed.begin(), failed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  std::optional<Workbook> source;
  try {
    source.emplace(workbookPath);
  } catch (const Error& e) {
    throw Error(cannotWriteText().arg(path, e.message()));
  }
  const Sheet& sheet = source->sheet();
  // After every column the sheet uses: a routine that reads a column beyond
  // its row's last cell must still find it empty.
  int reasonColumn = 0;
  for (int row = 1; row <= sheet.lastRow(); ++row) reasonColumn = std::max(reasonColumn, sheet.columnCount(row));

  XlsxFile file(path, cannotWriteText());
  lxw_worksheet* out = file.addSheet(QStringLiteral("Plan1"));
  RowCopier copier(file, out, sheet);
  const auto reasonAt = static_cast<lxw_col_t>(reasonColumn);
  file.check(worksheet_set_column(out, reasonAt, reasonAt, 60, nullptr));
  for (int row = 1; row < firstRow; ++row) {
    copier.copy(row, lxw_row_t(row - 1));
    if (row == firstRow - 1) file.check(worksheet_write_string(out, lxw_row_t(row - 1), reasonAt, "Motivo", nullptr));
  }
  lxw_row_t at = lxw_row_t(firstRow - 1);
  int written = 0;
  for (std::size_t i = 0; i < failed.size(); ++i) {
    // One line per row, should a row be in the outcomes twice.
    if (i > 0 && failed[i].first == failed[i - 1].first) continue;
    copier.copy(failed[i].first, at);
    file.check(worksheet_write_string(out, at, reasonAt, RowCopier::utf8(*failed[i].second).constData(), nullptr));
    ++at;
    ++written;
  }
  file.commit();
  return written;
}

}  // namespace conversor
