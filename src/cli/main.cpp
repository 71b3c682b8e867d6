// The command line: runs a routine on a workbook and a database, lists the
// routines, creates a trial database, and shows the texts a routine would
// read from a workbook.

#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringEncoder>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <optional>

#include "config/Settings.h"
#include "db/Catalogue.h"
#include "routines/Routine.h"
#include "workbook/Workbook.h"

using namespace conversor;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "Usage:\n"
    "  conversor run [ROUTINE [WORKBOOK]] [--database DSN] [--user NAME] [--role NAME]\n"
    "                [--charset NAME] [--config FILE]\n"
    "  conversor list\n"
    "  conversor init-db FILE\n"
    "  conversor cells WORKBOOK [RANGE]\n"
    "  conversor --help | --version\n"
    "\n"
    "run      runs a conversion routine on a workbook against the target database;\n"
    "         with no routine, the build's routine and workbook of the settings.\n"
    "         The database is a file path (embedded engine) or host[/port]:path.\n"
    "         The password comes from the settings or CONVERSOR_PASSWORD, never\n"
    "         from the command line.\n"
    "list     lists the routines.\n"
    "init-db  creates a database holding every table and generator the routines use.\n"
    "cells    prints the text of every non-empty cell of the first sheet (or RANGE,\n"
    "         such as A1:K20): address, a tab, the text.\n"
    "\n"
    "Settings: --config FILE, else $CONVERSOR_CONFIG, else ./conversor.ini, else\n"
    "~/.config/conversor/conversor.ini. CONVERSOR_DATABASE overrides the database.\n"
    "conversor.example.ini, beside the program, holds the shipped settings.\n";

void writeOut(const QString& line) {
  const QByteArray bytes = line.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void writeErr(const QString& line) {
  const QByteArray bytes = line.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
  std::fputc('\n', stderr);
}

class UsageError : public Error {
 public:
  using Error::Error;
};

// Message boxes and list-box lines go to stdout, one per line, as the window
// would show them; progress goes to stderr, and only to a terminal.
class ConsoleFrontEnd : public FrontEnd {
 public:
  ConsoleFrontEnd() : progress_(isatty(STDERR_FILENO) == 1) { shown_.start(); }
  ~ConsoleFrontEnd() override { clearProgress(); }

  void setLabel(Label label, const QString& text) override {
    if (!progress_) return;
    if (label == Label::Label1) row_ = text;
    if (label == Label::Label5) key_ = text;
    if (shown_.elapsed() < 100) return;
    shown_.restart();
    QString line = QStringLiteral("row %1").arg(row_);
    if (!key_.isEmpty()) line += QStringLiteral("  %1").arg(key_);
    const QByteArray bytes = ("\r\033[K" + line).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
    dirty_ = true;
  }
  void addListLine(const QString& line) override {
    clearProgress();
    writeOut(line);
    ++listLines_;
  }
  int listLineCount() const override { return listLines_; }
  void showMessage(const QString& text) override { clearProgress(); writeOut(text); }

  void clearProgress() {
    if (!dirty_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    dirty_ = false;
  }

 private:
  bool progress_;
  bool dirty_ = false;
  int listLines_ = 0;
  QElapsedTimer shown_;
  QString row_;
  QString key_;
};

QString takeValue(QStringList& args, int& i) {
  const QString option = args[i];
  if (i + 1 >= args.size()) throw UsageError(QStringLiteral("%1 needs a value").arg(option));
  return args[++i];
}

int commandRun(QStringList args) {
  QString config, database, user, role, charset;
  QStringList positional;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == u"--config") config = takeValue(args, i);
    else if (a == u"--database") database = takeValue(args, i);
    else if (a == u"--user") user = takeValue(args, i);
    else if (a == u"--role") role = takeValue(args, i);
    else if (a == u"--charset") charset = takeValue(args, i);
    else if (a.startsWith(u"--")) throw UsageError(QStringLiteral("Unknown option %1").arg(a));
    else positional << a;
  }
  if (positional.size() > 2) throw UsageError(QStringLiteral("run takes at most a routine and a workbook"));

  Settings settings = Settings::load(config);
  for (const QString& warning : settings.warnings) writeErr(warning);
  if (!database.isEmpty()) settings.connection.database = database;
  if (!user.isEmpty()) settings.connection.user = user;
  if (!role.isEmpty()) settings.connection.role = role;
  if (!charset.isEmpty()) settings.connection.charset = charset;

  const QString name = positional.value(0, settings.routine);
  const Routine* routine = findRoutine(name);
  if (routine == nullptr) {
    QStringList known;
    for (const Routine& r : allRoutines()) known << QString::fromLatin1(r.name.data(), static_cast<qsizetype>(r.name.size()));
    throw UsageError(QStringLiteral("Unknown routine %1. Known routines: %2").arg(name, known.join(u", ")));
  }
  const QString workbook = positional.value(1, settings.workbook);

  db::Connection connection(settings.connection);
  ConsoleFrontEnd ui;
  RunOptions options;
  options.decimalSeparator = settings.decimalSeparator;
  try {
    runRoutine(*routine, workbook, connection, ui, options);
  } catch (const RunError& e) {
    ui.clearProgress();
    writeErr(e.withPlace());
    return kExitFailed;
  }
  return kExitOk;
}

int commandList() {
  for (const Routine& r : allRoutines()) {
    const QString name = QString::fromLatin1(r.name.data(), static_cast<qsizetype>(r.name.size()));
    const QString description = QString::fromUtf8(r.description.data(), static_cast<qsizetype>(r.description.size()));
    writeOut(QStringLiteral("%1\t%2").arg(name.leftJustified(28), description));
  }
  return kExitOk;
}

int commandInitDb(const QStringList& args) {
  if (args.size() != 1) throw UsageError(QStringLiteral("init-db takes one database file"));
  db::createCatalogueDatabase(args[0]);
  return kExitOk;
}

// The cell listing's output: lines gathered in a buffer and written in
// large pieces, each line built in place from the cell's address and text.
class CellListing {
 public:
  CellListing() : buffer_(std::make_unique_for_overwrite<char[]>(kCapacity)), capacity_(kCapacity) {}
  ~CellListing() { flush(); }
  CellListing(const CellListing&) = delete;
  CellListing& operator=(const CellListing&) = delete;

  // "B12<TAB>text" with the text's line breaks shown as \r and \n, so
  // that one cell stays one line.
  void line(int row, int column, QLatin1StringView prefix, QLatin1StringView text) {
    // A character takes at most two bytes, as does an escaped line break.
    char* out = room(row, prefix.size() + 2 * text.size());
    out = address(out, column);
    out = std::copy(prefix.begin(), prefix.end(), out);
    for (const char byte : text) {
      const auto c = static_cast<unsigned char>(byte);
      if (c >= 0x80) {
        *out++ = static_cast<char>(0xC0 | c >> 6);
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
      } else if (c == '\r' || c == '\n') {
        *out++ = '\\';
        *out++ = c == '\r' ? 'r' : 'n';
      } else {
        *out++ = static_cast<char>(c);
      }
    }
    endLine(out);
  }

  void line(int row, int column, QLatin1StringView prefix, QStringView text) {
    char* out = room(row, prefix.size() + encoder_.requiredSpace(text.size()));
    out = address(out, column);
    out = std::copy(prefix.begin(), prefix.end(), out);
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t unit = text[i].unicode();
      if (unit != u'\r' && unit != u'\n') continue;
      out = encoder_.appendToBuffer(out, text.sliced(from, i - from));
      *out++ = '\\';
      *out++ = unit == u'\r' ? 'r' : 'n';
      from = i + 1;
    }
    out = encoder_.appendToBuffer(out, text.sliced(from));
    endLine(out);
  }

  // A number's or truth value's line; its text holds no line break.
  void valueLine(int row, int column, const Cell& cell, bool date1904) {
    char* out = address(room(row, kMaxValueText), column);
    endLine(writeValueText(out, cell, date1904));
  }

  void flush() {
    if (used_ == 0) return;
    std::fwrite(buffer_.get(), 1, used_, stdout);
    std::fflush(stdout);
    used_ = 0;
  }

 private:
  static constexpr std::size_t kFlushAt = 64 * 1024;
  static constexpr std::size_t kCapacity = 2 * kFlushAt;
  static constexpr qsizetype kAddress = 24;  // letters, digits, a tab and the line's end

  // Room for a line of an address and `bytes` more; the row's digits are
  // spelled once for all its cells.
  char* room(int row, qsizetype bytes) {
    const auto needed = static_cast<std::size_t>(bytes + kAddress);
    if (used_ + needed > capacity_) {
      flush();
      if (needed > capacity_) {
        buffer_ = std::make_unique_for_overwrite<char[]>(needed);
        capacity_ = needed;
      }
    }
    if (row != digitsRow_) {
      digitsRow_ = row;
      digitsLength_ = static_cast<int>(std::to_chars(digits_, digits_ + sizeof digits_, row).ptr - digits_);
    }
    return buffer_.get() + used_;
  }

  // The column's letters and the row's digits that room() spelled.
  char* address(char* out, int column) {
    char letters[8];
    int count = 0;
    for (int c = column + 1; c > 0 && count < 8; c = (c - 1) / 26) letters[count++] = static_cast<char>('A' + (c - 1) % 26);
    while (count > 0) *out++ = letters[--count];
    out = std::copy(digits_, digits_ + digitsLength_, out);
    *out++ = '\t';
    return out;
  }

  void endLine(char* out) {
    *out++ = '\n';
    used_ = static_cast<std::size_t>(out - buffer_.get());
    if (used_ >= kFlushAt) flush();
  }

  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  int digitsRow_ = -1;
  char digits_[12] = {};
  int digitsLength_ = 0;
  // As QString::toUtf8 encodes; stateless, so that each piece stands alone.
  QStringEncoder encoder_{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

struct CellRange {
  CellAddress first;
  CellAddress last;
};

// Whichever part of a range is wrong, the range is the user's to mend.
CellRange parseRange(const QString& text) {
  const QStringList ends = text.split(u':');
  try {
    if (ends.size() <= 2) return {CellAddress::parse(ends[0]), CellAddress::parse(ends.value(1, ends[0]))};
  } catch (const Error&) {
  }
  throw UsageError(QStringLiteral("'%1' is not a range such as A1:K20 or B2").arg(text));
}

int commandCells(const QStringList& args) {
  if (args.isEmpty() || args.size() > 2) throw UsageError(QStringLiteral("cells takes a workbook and an optional range"));
  // The range before the workbook: a mistyped range is a usage error whatever the workbook.
  const std::optional<CellRange> range = args.size() == 2 ? std::optional(parseRange(args[1])) : std::nullopt;
  const Workbook workbook(args[0]);
  const Sheet& sheet = workbook.sheet();
  const CellAddress first = range ? range->first : CellAddress{1, 0};
  const CellAddress last = range ? range->last : CellAddress{sheet.lastRow(), 16383};
  CellListing listing;
  const auto list = [&listing](int row, int column, QLatin1StringView prefix, const SheetText& text) {
    if (text.isLatin1()) {
      listing.line(row, column, prefix, text.latin1());
    } else {
      listing.line(row, column, prefix, text.utf16());
    }
  };
  for (int row = first.row; row <= std::min(last.row, sheet.lastRow()); ++row) {
    for (Sheet::RowCursor cell(sheet, row); cell.next();) {
      if (cell.column() < first.column) continue;
      if (cell.column() > last.column) break;
      switch (cell.kind()) {
        case Cell::Kind::Empty: break;
        case Cell::Kind::Error: list(row, cell.column(), QLatin1StringView("#ERROR "), cell.text()); break;
        case Cell::Kind::Text:
          if (!cell.text().isEmpty()) list(row, cell.column(), {}, cell.text());
          break;
        default: listing.valueLine(row, cell.column(), cell.value(), sheet.date1904);
      }
    }
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments().mid(1);
  if (args.isEmpty() || args[0] == u"--help" || args[0] == u"-h" || args[0] == u"help") {
    std::fputs(kUsage, args.isEmpty() ? stderr : stdout);
    return args.isEmpty() ? kExitUsage : kExitOk;
  }
  if (args[0] == u"--version") {
    writeOut(QStringLiteral("conversor %1").arg(QStringLiteral(CONVERSOR_VERSION)));
    return kExitOk;
  }
  const QString command = args.takeFirst();
  try {
    if (command == u"run") return commandRun(args);
    if (command == u"list") return commandList();
    if (command == u"init-db") return commandInitDb(args);
    if (command == u"cells") return commandCells(args);
    throw UsageError(QStringLiteral("Unknown command %1").arg(command));
  } catch (const UsageError& e) {
    writeErr(e.message());
    writeErr(QStringLiteral("Try 'conversor --help'."));
    return kExitUsage;
  } catch (const Error& e) {
    writeErr(e.message());
    // The run's own errors are RunErrors, answered inside commandRun; what
    // reaches here from run is its set-up (the settings file, the database
    // named), the user's to mend like a usage error.
    return command == u"run" ? kExitUsage : kExitFailed;
  } catch (const std::exception& e) {
    writeErr(QString::fromLocal8Bit(e.what()));
    return kExitFailed;
  }
}
