// The menus and the choices they make: the workbook, the routine, the last
// row read, the simulation; the window's title that shows them.

#include "app/TFPrincipal.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

#include "app/WindowTexts.h"
#include "util/BuildInfo.h"

namespace conversor::app {

namespace {

// The file's own name, whether the path is written the Unix or the Windows
// way (the shipped workbook path is a Windows one).
QString fileNameOf(const QString& path) {
  // lastIndexOf gives -1 for a separator that is absent, so a bare name starts at 0 and comes back
  // whole. For "C:\dados\a.xls" the two searches give -1 and 8, and the name is taken from 9:
  // "a.xls".
  return path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

}  // namespace

// Needs outcomesDock_ already built, since the View menu takes its toggle action. The actions kept
// in members here are what enableChoices() switches around a run and what startRun() reads for the
// simulation.
void TFPrincipal::buildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->setObjectName(QStringLiteral("MenuArquivo"));
  openWorkbookAction_ = file->addAction(tr("&Open workbook…"), this, &TFPrincipal::openWorkbook);
  openWorkbookAction_->setObjectName(QStringLiteral("AbrirPlanilha"));
  openWorkbookAction_->setShortcut(QKeySequence::Open);
  saveReportAction_ = file->addAction(tr("&Save report…"), this, &TFPrincipal::saveReport);
  saveReportAction_->setObjectName(QStringLiteral("SalvarRelatorio"));
  saveReportAction_->setShortcut(QKeySequence::Save);
  // Nothing to save until a run has ended; enableChoices() turns both saves on once hasReport_ is
  // set.
  saveReportAction_->setEnabled(false);
  saveFailedRowsAction_ = file->addAction(tr("Save &failed rows…"), this, &TFPrincipal::saveFailedRows);
  saveFailedRowsAction_->setObjectName(QStringLiteral("SalvarLinhasComErro"));
  saveFailedRowsAction_->setEnabled(false);
  file->addSeparator();
  undoRunAction_ = file->addAction(tr("&Undo a run…"), this, &TFPrincipal::undoRunChosen);
  undoRunAction_->setObjectName(QStringLiteral("DesfazerExecucao"));
  // Undoing depends on the run log, so without it the entry stays off; enableChoices() repeats the
  // condition.
  undoRunAction_->setEnabled(settings_.runLog);
  file->addSeparator();
  // Goes through close(), and so through closeEvent(), like the window's own close button.
  QAction* quit = file->addAction(tr("&Quit"), this, &QWidget::close);
  quit->setObjectName(QStringLiteral("Sair"));
  quit->setShortcut(QKeySequence::Quit);

  QMenu* routines = menuBar()->addMenu(tr("&Routine"));
  routines->setObjectName(QStringLiteral("MenuRotina"));
  // Qt menus show no tool tips by default, and the routines' descriptions are given only there.
  routines->setToolTipsVisible(true);
  routineGroup_ = new QActionGroup(this);
  routineGroup_->setExclusive(true);
  // A routine handed to the constructor wins over the settings' name, as in chosenRoutine(). A
  // name that matches none leaves every entry unchecked.
  const QString current = routine_ ? fromLatin1(routine_->name) : settings_.routine;
  for (const Routine& routine : allRoutines()) {
    const QString name = fromLatin1(routine.name);
    QAction* action = routines->addAction(name);
    action->setObjectName(name);
    action->setToolTip(QString::fromUtf8(routine.description.data(), static_cast<qsizetype>(routine.description.size())));
    action->setCheckable(true);
    action->setChecked(name == current);
    routineGroup_->addAction(action);
    // triggered, unlike toggled, is not emitted by setChecked(), so marking the current routine
    // does not save a choice. The name is captured by value because the loop's variable is gone
    // when the lambda runs.
    connect(action, &QAction::triggered, this, [this, name] { chooseRoutine(name); });
  }
  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->setObjectName(QStringLiteral("MenuExibir"));
  view->addAction(outcomesDock_->toggleViewAction());

  routines->addSeparator();
  lastRowAction_ = routines->addAction(tr("Read up to row…"), this, &TFPrincipal::chooseLastRow);
  lastRowAction_->setObjectName(QStringLiteral("LerAteLinha"));
  dryRunAction_ = routines->addAction(tr("Simulate (do not write)"));
  dryRunAction_->setObjectName(QStringLiteral("SimularNaoGravar"));
  dryRunAction_->setCheckable(true);
  // The title carries the simulation mark, so it is rewritten at each toggle.
  connect(dryRunAction_, &QAction::toggled, this, &TFPrincipal::showTitle);

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->setObjectName(QStringLiteral("MenuAjuda"));
  help->addAction(tr("&About…"), this, &TFPrincipal::showAbout)->setObjectName(QStringLiteral("Sobre"));
}

// Which build this is, for whoever reports a fault.
void TFPrincipal::showAbout() {
  QMessageBox::about(this, tr("About"),
                     QStringLiteral("<p><b>%1</b></p><p>%2</p><p>%3</p>")
                         .arg(kTitle.toHtmlEscaped(),
                              tr("Brings municipal spreadsheet data into a Firebird database.").toHtmlEscaped(),
                              tr("Version %1, built from commit %2")
                                  .arg(QLatin1StringView(buildVersion()), QLatin1StringView(buildCommit()))
                                  .toHtmlEscaped()));
}

// The last row the next runs read, for this window's life: a workbook
// longer than its routine's rows is read further on purpose only.
void TFPrincipal::chooseLastRow() {
  const Routine* routine = chosenRoutine();
  if (routine == nullptr || !routine->readsWorkbook()) {
    showError(tr("This routine reads no workbook."));
    return;
  }
  bool ok = false;
  // Starts from the limit in force: the one chosen earlier, or else the routine's own. The lower
  // bound is the routine's first row, so the range is not empty.
  const int row = QInputDialog::getInt(this, kTitle,
                                       tr("Read the workbook up to row (%1 reads up to row %2):")
                                           .arg(fromLatin1(routine->name))
                                           .arg(routine->lastRow),
                                       lastRow_ > 0 ? lastRow_ : routine->lastRow, routine->firstRow, 1048576, 1, &ok);
  if (!ok) return;
  // The routine's own last row is stored as 0, "no override". With a routine ending at row 500,
  // choosing 500 stores 0 and choosing 800 stores 800, which startRun() puts in its copy of the
  // routine.
  lastRow_ = row == routine->lastRow ? 0 : row;
  showTitle();
}

// routine_ has to be cleared, or it would go on hiding the name in the settings. The row limit
// goes too, as it was chosen against the previous routine's rows.
void TFPrincipal::chooseRoutine(const QString& name) {
  routine_ = nullptr;
  lastRow_ = 0;
  settings_.routine = name;
  rememberChoice();
  showTitle();
  // The offer belongs to one routine on one workbook, so it is looked up again once the new choice
  // is in place.
  refreshResumeOffer();
}

void TFPrincipal::openWorkbook() {
  const QFileInfo current(settings_.workbook);
  QFileDialog dialog(this, tr("Open workbook"),
                     current.dir().exists() ? current.absolutePath() : QDir::homePath());
  dialog.setObjectName(QStringLiteral("DialogoAbrirPlanilha"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({tr("Workbooks (*.xls *.xlsx *.xlsm *.xltx *.xltm *.ods *.fods *.csv *.txt)"), tr("All files (*)")});
  // Preselected only while the file still exists.
  if (current.isFile()) dialog.selectFile(current.absoluteFilePath());
  // Cancelling leaves the workbook, the title and the offer as they were.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  settings_.workbook = dialog.selectedFiles().constFirst();
  rememberChoice();
  showTitle();
  refreshResumeOffer();
}

// The choice is kept for the next start. Not being able to keep it stops
// nothing: the window says so and goes on with the choice.
void TFPrincipal::rememberChoice() {
  try {
    Settings::saveBuildChoice(settings_.choicesFile(), settings_.routine, settings_.workbook);
  } catch (const Error& error) {
    // Shown for 20 seconds in the status bar rather than in a box, so nothing has to be dismissed.
    statusBar()->showMessage(tr("The choice is not remembered: %1").arg(error.message()), 20000);
  }
}

void TFPrincipal::showTitle() {
  // An unknown name gives null here; the title then shows the name as the settings hold it, and
  // the workbook with it. Only a known routine that reads no workbook leaves the file out.
  const Routine* routine = routine_ ? routine_ : findRoutine(settings_.routine);
  QString title = kTitle;
  const QString routineName = routine ? fromLatin1(routine->name) : settings_.routine;
  if (!routineName.isEmpty()) title += QStringLiteral(" - ") + routineName;
  if ((!routine || routine->readsWorkbook()) && !settings_.workbook.isEmpty())
    title += QStringLiteral(" - ") + fileNameOf(settings_.workbook);
  if (lastRow_ > 0) title += u' ' + tr("(up to row %1)").arg(lastRow_);
  // The action is null until buildMenus() has made it, so the title can be set before that.
  if (dryRunAction_ && dryRunAction_->isChecked()) title += u' ' + tr("(dry run)");
  setWindowTitle(title);
}

// startRun() passes false before the worker starts; endRun() passes true after joining it and
// setting hasReport_, which the save entries depend on.
void TFPrincipal::enableChoices(bool enabled) {
  openWorkbookAction_->setEnabled(enabled);
  routineGroup_->setEnabled(enabled);
  dryRunAction_->setEnabled(enabled);
  lastRowAction_->setEnabled(enabled);
  undoRunAction_->setEnabled(enabled && settings_.runLog);
  saveReportAction_->setEnabled(enabled && hasReport_);
  // Asks the routine of the last run, not the one chosen now, which may have changed since;
  // has_value() must come before the dereference.
  saveFailedRowsAction_->setEnabled(enabled && hasReport_ && reportRoutine_.has_value() &&
                                    reportRoutine_->readsWorkbook());
}

}  // namespace conversor::app
