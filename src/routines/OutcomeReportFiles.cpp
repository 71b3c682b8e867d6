// The report's three file formats: .csv for spreadsheet programs under a
// Brazilian locale, .xlsx through libxlsxwriter, .jsonl for scripts.

#include <xlsxwriter.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <memory>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <utility>

#include "routines/Outcome.h"
#include "util/Error.h"
#include "workbook/XlsxFile.h"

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

// What may stand where the report goes: nothing yet, or a file to replace.
// A folder, a device or a pipe is named for what it is, and the folder must
// exist: found before the run, not after it committed everything.
void checkPlace(const QString& path) {
  const QFileInfo info(path);
  if (info.exists()) {
    if (info.isDir()) cannotWrite(path, Texts::tr("it is a folder"));
    if (!info.isFile()) cannotWrite(path, Texts::tr("it is not a regular file"));
    return;
  }
  if (!info.dir().exists()) cannotWrite(path, Texts::tr("its folder does not exist"));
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

// A text format through QSaveFile: a temporary file beside the target,
// renamed over it by commit().
class TextWriter : public ReportWriter {
 public:
  explicit TextWriter(const QString& path) : path_(path), file_(path) {
    checkPlace(path);
    if (!file_.open(QIODevice::WriteOnly)) cannotWrite(path, file_.errorString());
  }
  void finish() override {
    if (!file_.commit()) cannotWrite(path_, file_.errorString());
  }

 protected:
  void put(const QByteArray& bytes) {
    // A failed write is remembered by the file and refused at commit().
    file_.write(bytes);
  }

 private:
  QString path_;
  QSaveFile file_;
};

class CsvWriter : public TextWriter {
 public:
  explicit CsvWriter(const QString& path) : TextWriter(path) {
    QByteArray bytes("\xEF\xBB\xBF");  // the byte order mark: spreadsheet programs then read UTF-8
    const QStringList heads = headings();
    for (qsizetype i = 0; i < heads.size(); ++i) bytes += (i > 0 ? ";" : "") + csvField(heads[i]);
    put(bytes + "\r\n");
  }
  void line(int row, const QString& key, const QString& outcome, const QString& detail) override {
    put(QByteArray::number(row) + ';' + csvField(key) + ';' + csvField(outcome) + ';' + csvField(detail) + "\r\n");
  }
};

class JsonlWriter : public TextWriter {
 public:
  using TextWriter::TextWriter;
  void line(int row, const QString& key, const QString& outcome, const QString& detail) override {
    const QJsonObject line{{QStringLiteral("row"), row},
                           {QStringLiteral("key"), key},
                           {QStringLiteral("outcome"), outcome},
                           {QStringLiteral("detail"), detail}};
    put(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
  }
};

// A cell holds at most 32,767 characters.
QByteArray cellText(const QString& text) { return text.left(32767).toUtf8(); }

// An .xlsx report, made beside the target and put in its place when whole.
class XlsxWriter : public ReportWriter {
 public:
  explicit XlsxWriter(const QString& path) : file_((checkPlace(path), path), Texts::tr("Cannot write the report %1: %2")) {
    sheet_ = file_.addSheet(Texts::tr("Report"));
    lxw_format* bold = workbook_add_format(file_.get());
    format_set_bold(bold);
    // Set before the first cell: constant-memory mode writes rows as they come.
    file_.check(worksheet_set_column(sheet_, 0, 0, 8, nullptr));
    file_.check(worksheet_set_column(sheet_, 1, 1, 18, nullptr));
    file_.check(worksheet_set_column(sheet_, 2, 2, 12, nullptr));
    file_.check(worksheet_set_column(sheet_, 3, 3, 60, nullptr));
    worksheet_freeze_panes(sheet_, 1, 0);
    const QStringList heads = headings();
    for (int column = 0; column < heads.size(); ++column)
      file_.check(worksheet_write_string(sheet_, 0, lxw_col_t(column), cellText(heads[column]).constData(), bold));
  }

  void line(int row, const QString& key, const QString& outcome, const QString& detail) override {
    ++at_;
    file_.check(worksheet_write_number(sheet_, at_, 0, row, nullptr));
    // Strings stay strings: nothing a workbook held can become a formula.
    file_.check(worksheet_write_string(sheet_, at_, 1, cellText(key).constData(), nullptr));
    file_.check(worksheet_write_string(sheet_, at_, 2, cellText(outcome).constData(), nullptr));
    file_.check(worksheet_write_string(sheet_, at_, 3, cellText(detail).constData(), nullptr));
  }

  void finish() override {
    // The filter is written with the sheet's end: it may span the rows now
    // that they are all known.
    file_.check(worksheet_autofilter(sheet_, 0, 0, at_, 3));
    file_.commit();
  }

 private:
  XlsxFile file_;
  lxw_worksheet* sheet_ = nullptr;
  lxw_row_t at_ = 0;
};

std::unique_ptr<ReportWriter> openWriter(const QString& path) {
  switch (formatOf(path)) {
    case Format::Csv: return std::make_unique<CsvWriter>(path);
    case Format::Xlsx: return std::make_unique<XlsxWriter>(path);
    case Format::Jsonl: return std::make_unique<JsonlWriter>(path);
    case Format::Unknown: break;
  }
  throw Error(Texts::tr("Cannot write the report %1: the name must end in .csv, .xlsx or .jsonl").arg(path));
}

void writeRow(ReportWriter& writer, const RowOutcome& row) {
  writer.line(row.row, row.key, outcomeName(row.outcome), row.detail);
}

// The rows past the routine's last, after the rows read: one line that
// says how many, where a report reader looks.
void writeEnd(ReportWriter& writer, const RunSummary& summary) {
  if (summary.rowsNotRead > 0)
    writer.line(summary.lastRowRead + 1, {}, QStringLiteral("not read"), summary.rowsNotReadText());
  writer.finish();
}

}  // namespace

bool OutcomeReport::knownFormat(const QString& path) { return formatOf(path) != Format::Unknown; }

OutcomeReport::OutcomeReport(Rows rows) : keep_(rows) {}
OutcomeReport::~OutcomeReport() = default;

void OutcomeReport::save(const QString& path) const {
  const std::unique_ptr<ReportWriter> writer = openWriter(path);
  for (const RowOutcome& row : rows_) writeRow(*writer, row);
  writeEnd(*writer, summary_);
}

void OutcomeReport::writeTo(const QString& path) {
  writer_ = openWriter(path);
  written_ = 0;
}

void OutcomeReport::finish() {
  if (!writer_) return;
  const std::unique_ptr<ReportWriter> writer = std::move(writer_);
  if (written_ < rows_.size()) writeRow(*writer, rows_.back());
  written_ = rows_.size();
  writeEnd(*writer, summary_);
}

void OutcomeReport::add(RowOutcome row) {
  ++summary_.rowsRead;
  ++summary_.byOutcome[static_cast<int>(row.outcome)];
  if (!rows_.empty()) {
    // The row before is final now: a later error changes only the last.
    if (writer_ && written_ < rows_.size()) writeRow(*writer_, rows_.back());
    written_ = rows_.size();
    if (keep_ == Rows::LastOnly) {
      rows_.clear();
      written_ = 0;
    }
  }
  rows_.push_back(std::move(row));
}

bool sameFile(const QString& a, const QString& b) {
  struct stat first {};
  struct stat second {};
  if (::stat(QFile::encodeName(a).constData(), &first) == 0 &&
      ::stat(QFile::encodeName(b).constData(), &second) == 0)
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  // One of them is not there yet: its folder's real path and its name; a
  // link to a file not there yet is the name it points to (the file a
  // writer makes through it).
  const auto canonical = [](const QString& path) {
    QFileInfo info(path);
    for (int links = 0; !info.exists() && info.isSymLink() && links < 40; ++links) info.setFile(info.symLinkTarget());
    if (info.exists()) return info.canonicalFilePath();
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + u'/' + info.fileName();
  };
  return canonical(a) == canonical(b);
}

}  // namespace conversor
