#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "routines/Routine.h"

namespace conversor::app {

// The window's side of the run frame. A run goes on a worker thread and calls
// this object there; it hands every call to the window's thread as a queued
// signal, so the window stays alive and its controls are touched only by
// their own thread. The object itself lives on the window's thread.
//
// showMessage() blocks the worker until the window reports, through
// confirm(), that the user closed the message box: a routine that asks the
// user something in the middle of a run waits for the answer, as it would if
// it ran on the window's thread.
class WindowFrontEnd : public QObject, public FrontEnd {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Worker thread.
  void setLabel(Label label, const QString& text) override;
  void addListLine(const QString& line) override;
  // The list box gains lines only through addListLine and is never
  // cleared, so the lines posted so far are the lines it holds (or will
  // hold once the queued signals arrive).
  int listLineCount() const override;
  void showMessage(const QString& text) override;
  // A question with Yes and No, answered before the worker goes on; false
  // when the window goes away first.
  bool ask(const QString& text);
  // A line of the window's own in the list (not a routine's: not counted
  // by listLineCount(), which a routine reads).
  void addNote(const QString& line);
  // Passed on at most every kProgressEveryMs, and always the last row's.
  void progress(int done, int total) override;
  // The run's last call: error is empty when the run ended normally. The
  // progress not yet passed on goes first.
  void finish(bool failed, const QString& error);

  // Window thread, before a run's worker starts.
  void startRun();
  // Window thread: the user asks the run to stop (the window's close); the
  // run ends before its next row, keeping what is done. The flag is the
  // run's RunOptions::stop, cleared by startRun().
  void requestStop() { stop_.store(true); }
  const std::atomic<bool>* stopFlag() const { return &stop_; }

  // Window thread: the message box of messageRequested was closed.
  void confirm();
  // Window thread: the question of questionRequested was answered.
  void answer(bool yes);
  // Window thread, before the window goes away: from now on nothing more is
  // posted, and a worker waiting in showMessage() goes on at once. Without
  // this the window would wait for the worker while the worker waits for a
  // message box that the window can no longer show.
  void abandon();

 Q_SIGNALS:
  // label is a conversor::Label; an int keeps the queued signal free of
  // meta-type registration.
  void labelSet(int label, const QString& text);
  void listLineAdded(const QString& line);
  void messageRequested(const QString& text);
  void questionRequested(const QString& text);
  void progressed(int done, int total);
  void finished(bool failed, const QString& error);

 private:
  mutable std::mutex mutex_;
  std::condition_variable confirmed_;
  bool answered_ = false;
  bool yes_ = false;
  bool abandoned_ = false;
  std::atomic<bool> stop_{false};
  int listLines_ = 0;

  // A row's work can take microseconds: a queued signal per row would
  // flood the window's thread.
  static constexpr int kProgressEveryMs = 50;
  void passProgressOn();  // under mutex_
  QElapsedTimer sinceProgress_;
  bool progressPending_ = false;
  int done_ = 0;
  int total_ = 0;
};

}  // namespace conversor::app
