#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <memory>
#include <optional>
#include <thread>

#include "db/Database.h"
#include "routines/FailedRows.h"
#include "routines/Outcome.h"
#include "routines/Routine.h"
#include "routines/RunLog.h"
#include "config/Settings.h"

class QAction;
class QDockWidget;
class QToolButton;
class QActionGroup;
class QCloseEvent;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

namespace conversor::app {

class ElidedLabel;
class OutcomesView;
class WindowFrontEnd;

// The conversion workbench's window: the progress labels, the button
// "Converte" that runs the chosen routine on the chosen workbook, and the
// list box, in a client area of fixed layout; above it a menu bar (choose
// the workbook and the routine, simulate, save the last run's report),
// below it a status bar (progress, elapsed time and time left, then the
// run's closing summary).
//
// The window owns the connection to the target database from the first press
// of the button to its own end; the connection attaches at the first
// statement of the first run, so the window opens even when the database
// cannot be reached or its settings are wrong.
//
// A run goes on a worker thread (see WindowFrontEnd); the window stays alive
// and shows the labels as the routine sets them. While a run goes on, the
// button starts no second run, the choices cannot change and the window
// does not close.
class TFPrincipal : public QMainWindow {
  Q_OBJECT

 public:
  // routine: what the button runs; null runs the routine that the settings
  // name (looked up at each press, so an unknown name shows the error box
  // then rather than keeping the window from opening). Choosing a routine
  // from the menu replaces either.
  explicit TFPrincipal(Settings settings, const Routine* routine = nullptr, QWidget* parent = nullptr);
  // Waits for a run that still goes on; a message box it would show is
  // skipped.
  ~TFPrincipal() override;

  bool running() const { return worker_.joinable(); }
  // Whether the window offers to go on with a stopped run ("Continuar de
  // onde parou"): the run log holds an unfinished run of the routine on the
  // build's workbook, as it is now.
  bool offersToContinue() const;

 Q_SIGNALS:
  // After a run's last box (the closing message or the error box) is closed.
  void runEnded();
  // Once a look in the run log (at opening, after each run) has shown what
  // it found: the offer to go on, or none.
  void resumeOfferChecked();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The form (TFPrincipal.cpp).
  void FormCreate();
  void buildControls();
  void showLabel(int label, const QString& text);
  void showError(const QString& text, const QString& hint = {});

  // A run and its worker (TFPrincipalRun.cpp).
  void Button1Click();
  // resume: after the last row the run log holds; fromRow: at this row.
  void startRun(bool resume, int fromRow = 0);
  // On the worker thread: the run, ended by the front end's finish().
  void work(const Routine& routine, const QString& workbook, const RunOptions& options, const RunLogRequest& request);
  const Routine* chosenRoutine();
  void showRunMessage(const QString& text);
  void askRunQuestion(const QString& text);
  void endRun(bool failed, const QString& error);

  // The offer to go on with a stopped run (TFPrincipalResume.cpp).
  void continueClicked();
  // Looks in the run log, on a connection of its own (off the window's
  // thread at start-up, where the database may be slow to answer).
  void checkResumeOffer();
  void refreshResumeOffer();
  void showResumeOffer(const QString& detail, const ResumePoint& point);

  // The menus and what they choose (TFPrincipalMenus.cpp).
  void buildMenus();
  void chooseRoutine(const QString& name);
  void chooseLastRow();
  void openWorkbook();
  void rememberChoice();
  void showTitle();
  void enableChoices(bool enabled);
  void showAbout();

  // "Desfazer execução…" (TFPrincipalUndo.cpp).
  void undoRunChosen();

  // The saves of the last run (TFPrincipalSaves.cpp).
  void saveReport();
  void saveFailedRows();
  QString inputAt(const QString& path) const;

  // The status bar: the run's progress, then its summary; and the dock of
  // outcomes (TFPrincipalStatusBar.cpp).
  void buildStatusBar();
  void buildOutcomes();
  void startProgress();
  void showProgress(int done, int total);
  void showTimes();
  void endProgress(bool failed);

  Settings settings_;
  const Routine* routine_;
  std::unique_ptr<db::Connection> connection_;
  WindowFrontEnd* frontEnd_ = nullptr;
  std::thread worker_;
  std::thread offerCheck_;
  ResumePoint offered_;  // what "Continuar de onde parou" goes on from
  QString errorHint_;    // set by the worker before it finishes

  QWidget* client_ = nullptr;
  QLabel* staticText1_ = nullptr;
  QLabel* staticText2_ = nullptr;
  QLabel* label1_ = nullptr;
  QLabel* label2_ = nullptr;
  QLabel* label3_ = nullptr;
  QLabel* label4_ = nullptr;
  QLabel* label5_ = nullptr;
  QPushButton* button1_ = nullptr;
  QPushButton* continueButton_ = nullptr;
  QListWidget* listBox1_ = nullptr;

  QAction* openWorkbookAction_ = nullptr;
  QAction* saveReportAction_ = nullptr;
  QAction* dryRunAction_ = nullptr;
  QAction* saveFailedRowsAction_ = nullptr;

  // The last run's outcomes, row by row, beside the form: opened from the
  // menu or the status bar, it leaves the form's controls where they are.
  QDockWidget* outcomesDock_ = nullptr;
  OutcomesView* outcomesView_ = nullptr;
  QToolButton* outcomesButton_ = nullptr;
  QAction* undoRunAction_ = nullptr;
  QAction* lastRowAction_ = nullptr;
  int lastRow_ = 0;  // the last row runs read, 0: the routine's own
  QActionGroup* routineGroup_ = nullptr;

  QProgressBar* progressBar_ = nullptr;
  QLabel* elapsedLabel_ = nullptr;
  QLabel* timeLeftLabel_ = nullptr;
  ElidedLabel* summaryLabel_ = nullptr;
  QTimer* clock_ = nullptr;
  QElapsedTimer runClock_;
  int done_ = 0;
  int total_ = 0;

  // The last run's outcomes: the worker fills it during a run, the window
  // reads it only between runs.
  OutcomeReport report_;
  bool hasReport_ = false;
  // What the last run ran on, for its failed rows.
  std::optional<Routine> reportRoutine_;
  QString reportWorkbook_;
  // Set by the worker as the run begins.
  FailedRowsSource failedRowsSource_;
};

}  // namespace conversor::app
