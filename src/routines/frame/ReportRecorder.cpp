/*
 * Writes the run's outcomes into the caller's report: a line per row handed to row(), and the
 * run's totals and flags in the summary. The clock starts at construction, which also empties the
 * report, and is read by stopClock().
 */
#include "routines/frame/ReportRecorder.h"

namespace conversor {

ReportRecorder::ReportRecorder(OutcomeReport& report, bool dryRun) : report_(report) {
  elapsed_.start();
  report_.clear();
  report_.summary().dryRun = dryRun;
}

void ReportRecorder::row(const RowState& row) {
  RowOutcome line{.row = row.row, .key = row.reportKey};
  if (row.outcome) {
    line.outcome = row.outcome->first;
    line.detail = row.outcome->second;
  }
  report_.add(std::move(line));
  recordedRow_ = row.row;
}

void ReportRecorder::endedAt(const RowState& row, const QString& detail) {
  if (row.row <= 0) return;
  // If row 12 is recorded and its group's commit then fails, its existing line is changed; adding
  // another would list row 12 twice.
  if (recordedRow_ == row.row && !report_.rows().empty()) {
    report_.changeLast(Outcome::Failed, detail);
  } else {
    report_.add({.row = row.row, .key = row.reportKey, .outcome = Outcome::Failed, .detail = detail});
  }
}

void ReportRecorder::failed(bool nothingKept) {
  report_.summary().failed = true;
  report_.summary().nothingKept = nothingKept;
}

void ReportRecorder::rowsNotRead(int rows, int lastRowRead) {
  report_.summary().rowsNotRead = rows;
  report_.summary().lastRowRead = lastRowRead;
}

void ReportRecorder::windows(const WindowCounts& counts) { report_.summary().windows = counts; }

void ReportRecorder::stopClock() { report_.summary().elapsedMs = elapsed_.elapsed(); }

}  // namespace conversor
