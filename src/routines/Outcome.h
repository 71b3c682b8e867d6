#pragma once

// What a run did to each of its rows, in one vocabulary for every routine,
// and the closing summary whose totals add up to the rows read.

#include <QLocale>
#include <QString>
#include <array>
#include <cstdint>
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
};
inline constexpr int kOutcomeCount = 8;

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

struct RunSummary {
  int rowsRead = 0;
  std::array<int, kOutcomeCount> byOutcome{};
  qint64 elapsedMs = 0;
  bool dryRun = false;
  bool failed = false;
  // The run ended by an error and its transaction was rolled back: the
  // rows' outcomes say what they did, but none of it was kept.
  bool nothingKept = false;
  int count(Outcome outcome) const { return byOutcome[static_cast<int>(outcome)]; }
  // The one closing line in the user's language, its numbers in the form of
  // `locale`: "9,998 rows: 3,333 updated, 3,333 created, 3,332 counted,
  // 0 skipped; 1.6 s (6,155 rows/s)", in Brazilian Portuguese "9.998 linhas:
  // 3.333 atualizadas, 3.333 criadas, 3.332 contadas, 0 ignoradas; 1,6 s
  // (6.155 linhas/s)".
  QString text(const QLocale& locale = QLocale()) const;
};

// Every row's outcome of one run and its summary, filled by the run frame
// (whatever the end: error, dry run) and written by the front ends.
class OutcomeReport {
 public:
  void clear();
  void add(RowOutcome row);
  // Gives the last row another outcome and detail (the row whose group's
  // commit ended the run); the totals follow.
  void changeLast(Outcome outcome, QString detail);
  const std::vector<RowOutcome>& rows() const { return rows_; }
  RunSummary& summary() { return summary_; }
  const RunSummary& summary() const { return summary_; }
  // Writes the report; the format follows the extension: .csv (UTF-8 with
  // a byte order mark, ';' between fields), .xlsx, .jsonl. Throws Error
  // naming the file.
  void save(const QString& path) const;
  // Whether save() knows the format of `path` (by its extension), so that a
  // front end can refuse a report name before the run starts.
  static bool knownFormat(const QString& path);

 private:
  std::vector<RowOutcome> rows_;
  RunSummary summary_;
};

}  // namespace conversor
