#pragma once

#include <QWidget>
#include <memory>
#include <thread>

#include "db/Database.h"
#include "routines/Routine.h"
#include "routines/RunLog.h"
#include "config/Settings.h"

class QCloseEvent;
class QLabel;
class QListWidget;
class QPushButton;

namespace conversor::app {

class WindowFrontEnd;

// The conversion workbench's window: the progress labels, the button
// "Converte" that runs the routine of the build, and the list box.
//
// The window owns the connection to the target database from the first press
// of the button to its own end; the connection attaches at the first
// statement of the first run, so the window opens even when the database
// cannot be reached or its settings are wrong.
//
// A run goes on a worker thread (see WindowFrontEnd); the window stays alive
// and shows the labels as the routine sets them. While a run goes on, the
// button starts no second run and the window does not close.
class TFPrincipal : public QWidget {
  Q_OBJECT

 public:
  // routine: what the button runs; null runs the routine that the settings
  // name (looked up at each press, so an unknown name shows the error box
  // then rather than keeping the window from opening).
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

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void Button1Click();
  // resume: after the last row the run log holds; fromRow: at this row.
  void startRun(bool resume, int fromRow = 0);
  void continueClicked();
  const Routine* chosenRoutine();
  // Looks in the run log, on a connection of its own (off the window's
  // thread at start-up, where the database may be slow to answer).
  void checkResumeOffer();
  void showResumeOffer(const QString& detail, const ResumePoint& point);

  void buildControls();
  void showLabel(int label, const QString& text);
  void showRunMessage(const QString& text);
  void endRun(bool failed, const QString& error);
  void showError(const QString& text, const QString& hint = {});

  Settings settings_;
  const Routine* routine_;
  std::unique_ptr<db::Connection> connection_;
  WindowFrontEnd* frontEnd_ = nullptr;
  std::thread worker_;
  std::thread offerCheck_;
  ResumePoint offered_;  // what "Continuar de onde parou" goes on from
  QString errorHint_;    // set by the worker before it finishes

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
};

}  // namespace conversor::app
