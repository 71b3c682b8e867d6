#pragma once

// What a run tells its report: each row's outcome as the row is done, the
// row that ended the run, and the summary's flags and clock.

#include <QElapsedTimer>
#include <exception>

#include "routines/Routine.h"

namespace conversor {

class ReportRecorder {
 public:
  ReportRecorder(OutcomeReport& report, bool dryRun);

  void row(const RowState& row);
  // The row that ended the run is in the report as failed, with the error's
  // text (`detail`); a failure after the row was recorded (its group's
  // commit) turns that row's line to failed. A stop is no row's failure:
  // the rows not reached are not in the report.
  void endedAt(const RowState& row, const QString& detail);
  // The run ended by an error, keeping nothing or the groups committed.
  void failed(bool nothingKept);
  void rowsNotRead(int rows, int lastRowRead);
  void windows(const WindowCounts& counts);
  void stopClock();

 private:
  OutcomeReport& report_;
  QElapsedTimer elapsed_;
  int recordedRow_ = 0;  // the last row put in the report
};

}  // namespace conversor
