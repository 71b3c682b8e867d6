#pragma once

// What a run did to each of its rows, in one vocabulary for every routine,
// and the closing summary whose totals add up to the rows read.

#include <QLocale>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace conversor {

enum class Outcome : std::uint8_t {
  Updated,    // the row changed what the database held
  Created,    // the row added what the database lacked
  Counted,    // left for a person (e.g. a property with several built areas)
  NotFound,   // the row's key is not in the database
  Skipped,    // an empty key, a filter of the routine
  Refused,    // the row failed and the run went on
  Failed,     // the error that ended the run
  Unchanged,  // the database already held what the row says
  // A new outcome goes before this line: the count below, and the check in
  // Outcome.cpp that nothing follows Last, read the list from here.
  Last = Unchanged,
};
inline constexpr int kOutcomeCount = static_cast<int>(Outcome::Last) + 1;

// A count for each outcome. Indexed by the outcome itself, or by its place
// in a loop over them all; an index past the last outcome throws
// std::out_of_range rather than reading past the counts. Reading them
// whole (a loop, a comparison) is the array's own.
struct OutcomeCounts : std::array<int, kOutcomeCount> {
  using Base = std::array<int, kOutcomeCount>;
  int& operator[](Outcome outcome) { return at(static_cast<size_type>(outcome)); }
  int operator[](Outcome outcome) const { return at(static_cast<size_type>(outcome)); }
  int& operator[](size_type index) { return at(index); }
  int operator[](size_type index) const { return at(index); }
};

// "updated", "not found", ...: the report's words.
QString outcomeName(Outcome outcome);

// One row (or query item) of a run: its number, the key it was about, what
// happened to it, and a short detail in the users' language.
struct RowOutcome {
  int row = 0;
  QString key;
  Outcome outcome = Outcome::Skipped;
  QString detail;
};

// How a run's rows travelled in windows (RowWindow): the windows sent
// whole, and those that fell back to run their rows one by one, with the
// reason of the first that did.
struct WindowCounts {
  int sent = 0;
  int fellBack = 0;
  QString reason;
};

struct RunSummary {
  int rowsRead = 0;
  OutcomeCounts byOutcome{};
  qint64 elapsedMs = 0;
  bool dryRun = false;
  bool failed = false;
  // The run ended by an error and its transaction was rolled back: the
  // rows' outcomes say what they did, but none of it was kept.
  bool nothingKept = false;
  // Non-empty rows of the sheet past the last row the routine read
  // (`lastRowRead`): the workbook holds more than the run looked at.
  int rowsNotRead = 0;
  int lastRowRead = 0;
  WindowCounts windows;
  int count(Outcome outcome) const { return byOutcome[outcome]; }
  // The one closing line in the user's language, its numbers in the form of
  // `locale`: "9,998 rows: 3,333 updated, 3,333 created, 3,332 counted,
  // 0 skipped; 1.6 s (6,155 rows/s)", in Brazilian Portuguese "9.998 linhas:
  // 3.333 atualizadas, 3.333 criadas, 3.332 contadas, 0 ignoradas; 1,6 s
  // (6.155 linhas/s)".
  QString text(const QLocale& locale = QLocale()) const;
  // "40,002 rows after row 9999 were not read" ("40.002 linhas depois da
  // linha 9999 não foram lidas"); empty when every non-empty row was read.
  QString rowsNotReadText(const QLocale& locale = QLocale()) const;
  // "12 windows of rows sent; 1 ran again row by row: <reason>"; empty for a
  // run without windows.
  QString windowsText(const QLocale& locale = QLocale()) const;
};

// A report's file while it is written, one line at a time.
class ReportWriter {
 public:
  virtual ~ReportWriter() = default;
  virtual void line(int row, const QString& key, const QString& outcome, const QString& detail) = 0;
  // Completes the file and puts it in place of the name it was opened for;
  // a writer dropped before leaves nothing behind.
  virtual void finish() = 0;
};

// Each row's outcome of one run and its summary, filled by the run frame
// (whatever the end: error, dry run) and written by the front ends.
//
// The rows are kept for a reader that shows them all (the window's table);
// a front end that only writes them to a file or sums them up keeps none:
// the file is written as rows come, and memory stays flat however many
// rows a run has. Only the last row is held back either way, since the end
// of a run may still give it another outcome.
class OutcomeReport {
 public:
  enum class Rows : std::uint8_t { Kept, LastOnly };
  explicit OutcomeReport(Rows rows = Rows::Kept);
  ~OutcomeReport();
  OutcomeReport(const OutcomeReport&) = delete;
  OutcomeReport& operator=(const OutcomeReport&) = delete;

  // The outcomes and the summary start again; a file begun by writeTo()
  // stays open.
  void clear();
  void add(RowOutcome row);
  // Gives the last row another outcome and detail (the row whose group's
  // commit ended the run); the totals follow.
  void changeLast(Outcome outcome, QString detail);
  // Every row so far (Rows::Kept), or the last one alone (Rows::LastOnly).
  const std::vector<RowOutcome>& rows() const { return rows_; }
  RunSummary& summary() { return summary_; }
  const RunSummary& summary() const { return summary_; }
  // Writes the report; the format follows the extension: .csv (UTF-8 with
  // a byte order mark, ';' between fields), .xlsx, .jsonl. Throws Error
  // naming the file.
  // The file replaces `path` only once whole: a report that fails midway
  // leaves what was there.
  void save(const QString& path) const;
  // Whether save() knows the format of `path` (by its extension), so that a
  // front end can refuse a report name before the run starts.
  static bool knownFormat(const QString& path);

  // Starts the report's file before the run, so that a name that cannot be
  // written (a missing or read-only folder, a folder's name) is refused
  // before anything runs: rows go to a file beside `path` as they come, and
  // finish() puts it in place of `path`. Throws Error naming the file.
  void writeTo(const QString& path);
  // Writes the held-back row and the rows left unread, and replaces the
  // file named to writeTo() with the complete report. Throws Error naming
  // it. Without finish() (an error in the set-up), nothing replaces it.
  void finish();

 private:
  void release(const RowOutcome& row);

  Rows keep_;
  std::vector<RowOutcome> rows_;
  RunSummary summary_;
  std::unique_ptr<ReportWriter> writer_;
  std::size_t written_ = 0;  // rows of rows_ already given to writer_
};

// Whether two names stand for one file: the same device and inode when both
// exist (links and ".." followed), else the same canonical path.
bool sameFile(const QString& a, const QString& b);

}  // namespace conversor
