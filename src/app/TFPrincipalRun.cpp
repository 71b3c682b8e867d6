// A run: started on a worker thread with its options, shown while it goes
// on through the front end's queued signals, and ended on the window's
// thread.

#include "app/TFPrincipal.h"

#include <QAction>
#include <QDockWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

#include "app/OutcomesView.h"
#include "app/WindowFrontEnd.h"
#include "app/WindowTexts.h"
#include "routines/RunLog.h"

namespace conversor::app {

void TFPrincipal::Button1Click() { startRun(false); }

const Routine* TFPrincipal::chosenRoutine() { return routine_ ? routine_ : findRoutine(settings_.routine); }

void TFPrincipal::startRun(bool resume, int fromRow) {
  if (running()) return;
  if (offerCheck_.joinable()) offerCheck_.join();

  const Routine* chosen = chosenRoutine();
  if (!chosen) {
    showError(tr("There is no routine '%1'.").arg(settings_.routine));
    Q_EMIT runEnded();
    return;
  }
  // Read further than the routine's own last row only on the operator's word.
  Routine routine = *chosen;
  if (lastRow_ > 0 && routine.readsWorkbook()) routine.lastRow = lastRow_;

  if (!connection_) {
    try {
      connection_ = std::make_unique<db::Connection>(settings_.connection);
    } catch (const Error& error) {
      showError(error.message());
      Q_EMIT runEnded();
      return;
    }
  }

  RunOptions options;
  options.decimalSeparator = settings_.decimalSeparator;
  options.dryRun = dryRunAction_->isChecked();
  options.recomputeStatistics = settings_.recomputeStatistics;
  options.report = &report_;
  // The worker fills the report: the table lets go of it until the run ends.
  outcomesView_->showReport(nullptr);
  options.rowsNotRead = [frontEnd = frontEnd_](int rows, int lastRow) {
    const QString text = rows == 1 ? tr("%1 non-empty row lies past row %2, the last this routine reads: it will "
                                        "not be read (Routine > Read up to row… reads further).")
                                         .arg(QLocale().toString(rows))
                                         .arg(lastRow)
                                   : tr("%1 non-empty rows lie past row %2, the last this routine reads: they "
                                        "will not be read (Routine > Read up to row… reads further).")
                                         .arg(QLocale().toString(rows))
                                         .arg(lastRow);
    frontEnd->addNote(text);
    return frontEnd->ask(text + QStringLiteral("\n\n") + tr("Run the routine on the rows up to row %1?").arg(lastRow));
  };
  options.notice = [frontEnd = frontEnd_](const QString& text) { frontEnd->addNote(text); };
  report_.clear();
  hasReport_ = false;
  reportRoutine_ = routine;
  reportWorkbook_ = settings_.workbook;
  RunLogRequest request;
  request.useLog = settings_.runLog;
  request.journal = settings_.journal;
  request.resume = resume;
  request.fromRow = fromRow;
  continueButton_->hide();
  frontEnd_->startRun();
  options.stop = frontEnd_->stopFlag();
  request.interrupted = frontEnd_->stopFlag();
  errorHint_.clear();
  enableChoices(false);
  startProgress();
  worker_ = std::thread([this, routine = std::move(routine), workbook = settings_.workbook, options, request] {
    work(routine, workbook, options, request);
  });
}

// The worker is the one place where a run's error is caught: it becomes the
// text of the error box on the window's thread.
void TFPrincipal::work(const Routine& routine, const QString& workbook, const RunOptions& options,
                       const RunLogRequest& request) {
  try {
    // Before the run reads the workbook: its failed rows are saved from the
    // file only while it holds what the run read.
    failedRowsSource_ = failedRowsSource(routine, workbook);
    runWithLog(routine, workbook, *connection_, *frontEnd_, options, request,
               // Not the list box: its lines are the routines' own, and one
               // routine counts them.
               [](const QString& notice) { std::fprintf(stderr, "%s\n", notice.toUtf8().constData()); });
    frontEnd_->finish(false, {});
  } catch (const RunError& error) {
    if (request.useLog && error.row() > 0 && goesOnFromRow(routine) && !request.interrupted->load()) {
      // After a failed commit or a lost connection the rows before are
      // not all committed: the run log knows where to go on, not the row.
      errorHint_ = error.rowsBeforeKept()
                       ? tr("Rows before %1 are committed. Fix row %1 in the workbook and use \"Continue where "
                            "it stopped\" to go on from it.")
                             .arg(error.row())
                       : tr("The rows before %1 are not all committed (a commit failed or the connection was "
                            "lost). Use \"Continue where it stopped\": it goes on after the last row the run "
                            "log holds as committed.")
                             .arg(error.row());
    }
    frontEnd_->finish(true, error.withPlace());
  } catch (const Error& error) {
    frontEnd_->finish(true, error.message());
  } catch (const std::exception& error) {
    frontEnd_->finish(true, QString::fromLocal8Bit(error.what()));
  } catch (...) {
    frontEnd_->finish(true, tr("Unexpected error in the conversion."));
  }
}

void TFPrincipal::askRunQuestion(const QString& text) {
  QMessageBox box(QMessageBox::Question, kTitle, text, QMessageBox::Ok | QMessageBox::Cancel, this);
  box.setObjectName(QStringLiteral("PerguntaLinhasNaoLidas"));
  frontEnd_->answer(box.exec() == QMessageBox::Ok);
}

void TFPrincipal::showRunMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, kTitle, text, QMessageBox::Ok, this);
  box.exec();
  frontEnd_->confirm();
}

void TFPrincipal::endRun(bool failed, const QString& error) {
  // finish() is the worker's last call, so the join is immediate.
  worker_.join();
  // The run frame fills the report however the run ends.
  hasReport_ = true;
  outcomesView_->showReport(&report_);
  // A simulation is run to find the rows that fail: they are shown at once.
  if (dryRunAction_->isChecked() && report_.summary().count(Outcome::Failed) > 0) {
    outcomesView_->showOnly(Outcome::Failed);
    outcomesDock_->show();
  }
  endProgress(failed);
  enableChoices(true);
  refreshResumeOffer();
  if (failed) showError(error, errorHint_);
  Q_EMIT runEnded();
}

}  // namespace conversor::app
