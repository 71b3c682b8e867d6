// The report's three file formats: .csv for spreadsheet programs under a
// Brazilian locale, .xlsx through libxlsxwriter, .jsonl for scripts.

#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <utility>

#include "routines/Outcome.h"
#include "util/Error.h"

namespace conversor {

namespace {

enum class Format { Csv, Xlsx, Jsonl, Unknown };

Format formatOf(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == u"csv") return Format::Csv;
  if (suffix == u"xlsx") return Format::Xlsx;
  if (suffix == u"jsonl") return Format::Jsonl;
  return Format::Unknown;
}

// The file's own texts, under one translation context.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(OutcomeReport)
};

// The column headings of the .csv and .xlsx reports, read by people and so
// translated; the .jsonl keys stay fixed for the scripts that read them.
QStringList headings() { return {Texts::tr("row"), Texts::tr("key"), Texts::tr("outcome"), Texts::tr("detail")}; }

[[noreturn]] void cannotWrite(const QString& path, const QString& why) {
  throw Error(Texts::tr("Cannot write the report %1: %2").arg(path, why));
}

void writeWhole(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) cannotWrite(path, file.errorString());
  file.write(bytes);
  if (!file.commit()) cannotWrite(path, file.errorString());
}

// A text that a spreadsheet program would take for a formula ("=...",
// "+...", "-...", "@...") gets a leading apostrophe: a key read from a
// municipality's workbook must not run as a formula on the operator's
// machine.
QString inertForSpreadsheets(const QString& text) {
  if (!text.isEmpty() && QStringView(u"=+-@\t\r").contains(text.front())) return u'\'' + text;
  return text;
}

QByteArray csvField(const QString& text) {
  QString field = inertForSpreadsheets(text);
  if (field.contains(u';') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r'))
    field = u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
  return field.toUtf8();
}

void saveCsv(const OutcomeReport& report, const QString& path) {
  QByteArray bytes("\xEF\xBB\xBF");  // the byte order mark: spreadsheet programs then read UTF-8
  const QStringList heads = headings();
  for (qsizetype i = 0; i < heads.size(); ++i) bytes += (i > 0 ? ";" : "") + csvField(heads[i]);
  bytes += "\r\n";
  for (const RowOutcome& row : report.rows()) {
    bytes += QByteArray::number(row.row) + ';' + csvField(row.key) + ';' + csvField(outcomeName(row.outcome)) + ';' +
             csvField(row.detail) + "\r\n";
  }
  writeWhole(path, bytes);
}

void saveJsonl(const OutcomeReport& report, const QString& path) {
  QByteArray bytes;
  for (const RowOutcome& row : report.rows()) {
    const QJsonObject line{{QStringLiteral("row"), row.row},
                           {QStringLiteral("key"), row.key},
                           {QStringLiteral("outcome"), outcomeName(row.outcome)},
                           {QStringLiteral("detail"), row.detail}};
    bytes += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
  }
  writeWhole(path, bytes);
}

// libxlsxwriter's workbook: closing it writes the file. The destructor
// closes one that an error left open; close() says whether the file was
// written.
class XlsxWorkbook {
 public:
  explicit XlsxWorkbook(const QString& path) : path_(path) {
    // libxlsxwriter creates the file only when it closes the workbook, and
    // says why it could not on stderr: asked here first, the reason is ours
    // to give.
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly)) cannotWrite(path, probe.errorString());
    probe.close();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows go to disk as they are written
    workbook_ = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (workbook_ == nullptr) cannotWrite(path, Texts::tr("libxlsxwriter cannot start a workbook"));
  }
  ~XlsxWorkbook() {
    if (workbook_ != nullptr) workbook_close(workbook_);
  }
  XlsxWorkbook(const XlsxWorkbook&) = delete;
  XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

  lxw_workbook* get() const { return workbook_; }
  void check(lxw_error error) const {
    if (error != LXW_NO_ERROR) cannotWrite(path_, QString::fromUtf8(lxw_strerror(error)));
  }
  void close() {
    const lxw_error error = workbook_close(std::exchange(workbook_, nullptr));
    check(error);
  }

 private:
  QString path_;
  lxw_workbook* workbook_ = nullptr;
};

// A cell holds at most 32,767 characters.
QByteArray cellText(const QString& text) { return text.left(32767).toUtf8(); }

void saveXlsx(const OutcomeReport& report, const QString& path) {
  XlsxWorkbook workbook(path);
  lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), Texts::tr("Report").toUtf8().constData());
  if (sheet == nullptr) cannotWrite(path, Texts::tr("libxlsxwriter cannot add a sheet"));
  lxw_format* bold = workbook_add_format(workbook.get());
  format_set_bold(bold);
  // Set before the first cell: constant-memory mode writes rows as they come.
  workbook.check(worksheet_set_column(sheet, 0, 0, 8, nullptr));
  workbook.check(worksheet_set_column(sheet, 1, 1, 18, nullptr));
  workbook.check(worksheet_set_column(sheet, 2, 2, 12, nullptr));
  workbook.check(worksheet_set_column(sheet, 3, 3, 60, nullptr));
  worksheet_freeze_panes(sheet, 1, 0);
  const lxw_row_t lastRow = static_cast<lxw_row_t>(report.rows().size());
  workbook.check(worksheet_autofilter(sheet, 0, 0, lastRow, 3));
  const QStringList heads = headings();
  for (int column = 0; column < heads.size(); ++column)
    workbook.check(worksheet_write_string(sheet, 0, lxw_col_t(column), cellText(heads[column]).constData(), bold));
  lxw_row_t at = 1;
  for (const RowOutcome& row : report.rows()) {
    workbook.check(worksheet_write_number(sheet, at, 0, row.row, nullptr));
    // Strings stay strings: nothing a workbook held can become a formula.
    workbook.check(worksheet_write_string(sheet, at, 1, cellText(row.key).constData(), nullptr));
    workbook.check(worksheet_write_string(sheet, at, 2, cellText(outcomeName(row.outcome)).constData(), nullptr));
    workbook.check(worksheet_write_string(sheet, at, 3, cellText(row.detail).constData(), nullptr));
    ++at;
  }
  workbook.close();
}

}  // namespace

bool OutcomeReport::knownFormat(const QString& path) { return formatOf(path) != Format::Unknown; }

void OutcomeReport::save(const QString& path) const {
  switch (formatOf(path)) {
    case Format::Csv: return saveCsv(*this, path);
    case Format::Xlsx: return saveXlsx(*this, path);
    case Format::Jsonl: return saveJsonl(*this, path);
    case Format::Unknown: break;
  }
  throw Error(Texts::tr("Cannot write the report %1: the name must end in .csv, .xlsx or .jsonl").arg(path));
}

}  // namespace conversor
