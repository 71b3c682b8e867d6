// "Desfazer execução…": a run of the run log chosen, what its undo would do
// or the conflicts that keep it from being undone, a confirmation, then the
// undo itself.

#include <QInputDialog>
#include <QMessageBox>

#include "app/TFPrincipal.h"
#include "app/WindowTexts.h"
#include "routines/RunLog.h"
#include "routines/Undo.h"
#include "routines/UndoJournal.h"

namespace conversor::app {

namespace {

// At most this many conflicts in the box; the rest are counted.
constexpr int kConflictsShown = 20;

// Writes one line per conflict, in the report's order. A conflict with an empty column name gets
// the text that names only the table and key; otherwise the column is named too.
QString conflictsText(const UndoReport& report) {
  QStringList lines;
  for (const UndoConflict& c : report.conflicts) {
    if (lines.size() == kConflictsShown) break;
    lines << (c.column.isEmpty() ? TFPrincipal::tr("%1 [%2]: the run left %3, now %4")
                                       .arg(c.table, c.key, c.runValue, c.nowValue)
                                 : TFPrincipal::tr("%1 [%2] %3: the run left %4, now %5")
                                       .arg(c.table, c.key, c.column, c.runValue, c.nowValue));
  }
  // The count of what was left out: 23 conflicts give 20 lines and then "and 3 more", while
  // exactly 20 give no closing line.
  if (report.conflicts.size() > std::size_t(kConflictsShown))
    lines << TFPrincipal::tr("and %1 more").arg(report.conflicts.size() - std::size_t(kConflictsShown));
  return lines.join(u'\n');
}

}  // namespace

// The connection, log and journal are opened for this call and stay open while its boxes are
// shown, so the trial and the real undo go through the same connection. An Error thrown anywhere
// after the opening check ends in the one handler below.
void TFPrincipal::undoRunChosen() {
  // No undo starts from here while a run is going on.
  if (running()) return;
  try {
    db::Connection connection(settings_.connection);
    RunLog log(connection);
    UndoJournal journal(connection);
    // Both are needed: the log supplies the runs to choose from, the journal tells which of them
    // can still be undone.
    if (!log.exists() || !journal.exists()) {
      QMessageBox::information(this, kTitle, tr("This database keeps no journal of its runs: nothing can be undone."));
      return;
    }
    QStringList items;
    std::vector<qint64> ids;
    // The limit of 50 applies before the journal is consulted, so the list can be shorter than
    // that, or empty.
    for (const RunRecord& run : log.recent({}, 50)) {
      const UndoJournal::RunJournalState state = journal.state(run.id);
      // A run in any other journal state is not offered.
      if (state.state != QLatin1String(kJournalKept)) continue;
      items << tr("%1 - %2 - %3 - %4 (%5 records)")
                   .arg(run.id)
                   .arg(run.routine, run.started, run.state)
                   .arg(state.records);
      // Pushed together with its text, so that ids[n] belongs to items[n]; a skipped run must
      // enter neither list.
      ids.push_back(run.id);
    }
    if (ids.empty()) {
      QMessageBox::information(this, kTitle, tr("No recent run can be undone."));
      return;
    }
    QInputDialog choose(this);
    choose.setObjectName(QStringLiteral("EscolherExecucao"));
    choose.setWindowTitle(kTitle);
    choose.setLabelText(tr("Run to undo:"));
    choose.setComboBoxItems(items);
    if (choose.exec() != QDialog::Accepted) return;
    // The combo box is not editable, so the chosen text is one of the items and indexOf finds it.
    // Each text begins with the run's id, which keeps two runs of the same routine apart.
    const qint64 run = ids[std::size_t(items.indexOf(choose.textValue()))];

    // A trial first: its report supplies the conflicts that end the matter here, or the number of
    // records for the question below.
    const UndoReport trial = undoRun(connection, run, true);
    if (!trial.conflicts.empty()) {
      QMessageBox::warning(this, kTitle,
                           tr("Run %1 cannot be undone: %2 record(s) changed since it wrote them. Nothing was "
                              "changed.\n\n%3")
                               .arg(run)
                               .arg(trial.conflicts.size())
                               .arg(conflictsText(trial)));
      return;
    }
    QMessageBox confirm(QMessageBox::Question, kTitle,
                        tr("Undo run %1? %2 record(s) go back to what they were before it; values that generators "
                           "gave are not given back.")
                            .arg(run)
                            .arg(trial.actions.size()),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
    confirm.setObjectName(QStringLiteral("ConfirmarDesfazer"));
    // Closing the box or choosing Cancel leaves with only the trial made.
    if (confirm.exec() != QMessageBox::Ok) return;
    const UndoReport done = undoRun(connection, run, false);
    // Records may have changed while the question stood open, so the real undo's own report is
    // checked again instead of relying on the trial's.
    if (!done.conflicts.empty()) {
      QMessageBox::warning(this, kTitle,
                           tr("Run %1 cannot be undone: %2 record(s) changed since it wrote them. Nothing was "
                              "changed.\n\n%3")
                               .arg(run)
                               .arg(done.conflicts.size())
                               .arg(conflictsText(done)));
      return;
    }
    QMessageBox::information(this, kTitle,
                             tr("Run %1 undone: %2 record(s) taken back, recorded as run %3.")
                                 .arg(run)
                                 .arg(done.actions.size())
                                 .arg(done.undoRun));
  } catch (const Error& e) {
    QMessageBox::critical(this, kTitle, e.message());
  }
  // Reached after a completed undo and after an Error; the early returns skip it, since they undid
  // nothing.
  refreshResumeOffer();
}

}  // namespace conversor::app
