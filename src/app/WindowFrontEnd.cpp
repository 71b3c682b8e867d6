/*
 * Carries a run's calls from the worker thread to the window as signals and brings the user's
 * answers back. One mutex guards the answers, the progress figures and the abandoned state, and
 * one condition variable wakes a worker that waits for an answer. startRun() comes before each
 * run, finish() ends it, and abandon() is final: nothing here resets it.
 */
#include "app/WindowFrontEnd.h"

namespace conversor::app {

// Every emit happens under the mutex and after the abandoned_ check, so that
// abandon() returning means no signal is being emitted any more: the window
// can then be torn down while the worker runs out.

void WindowFrontEnd::setLabel(Label label, const QString& text) {
  const std::lock_guard lock(mutex_);
  if (abandoned_) return;
  Q_EMIT labelSet(static_cast<int>(label), text);
}

void WindowFrontEnd::addListLine(const QString& line) {
  const std::lock_guard lock(mutex_);
  if (abandoned_) return;
  ++listLines_;
  Q_EMIT listLineAdded(line);
}

int WindowFrontEnd::listLineCount() const {
  const std::lock_guard lock(mutex_);
  return listLines_;
}

void WindowFrontEnd::showMessage(const QString& text) {
  std::unique_lock lock(mutex_);
  if (abandoned_) return;
  // Cleared before the signal goes out; an answer left from an earlier box would end the wait at
  // once.
  answered_ = false;
  Q_EMIT messageRequested(text);
  // Waiting releases the mutex, which confirm() and abandon() need in order to wake this thread.
  confirmed_.wait(lock, [this] { return answered_ || abandoned_; });
}

bool WindowFrontEnd::ask(const QString& text) {
  std::unique_lock lock(mutex_);
  if (abandoned_) return false;
  answered_ = false;
  yes_ = false;
  Q_EMIT questionRequested(text);
  confirmed_.wait(lock, [this] { return answered_ || abandoned_; });
  // A Yes followed by abandon() before the worker wakes still counts as No.
  return yes_ && !abandoned_;
}

void WindowFrontEnd::addNote(const QString& line) {
  const std::lock_guard lock(mutex_);
  if (abandoned_) return;
  Q_EMIT listLineAdded(line);
}

void WindowFrontEnd::progress(int done, int total) {
  const std::lock_guard lock(mutex_);
  if (abandoned_) return;
  done_ = done;
  total_ = total;
  progressPending_ = true;
  // With calls at 0, 20 and 55 ms, the first and third go out; the second is only kept, and the
  // third replaces its figures.
  if (done == total || !sinceProgress_.isValid() || sinceProgress_.elapsed() >= kProgressEveryMs) passProgressOn();
}

void WindowFrontEnd::passProgressOn() {
  sinceProgress_.start();
  progressPending_ = false;
  Q_EMIT progressed(done_, total_);
}

void WindowFrontEnd::finish(bool failed, const QString& error) {
  const std::lock_guard lock(mutex_);
  if (abandoned_) return;
  if (progressPending_) passProgressOn();
  Q_EMIT finished(failed, error);
}

void WindowFrontEnd::startRun() {
  stop_.store(false);
  const std::lock_guard lock(mutex_);
  // An invalid timer lets the new run's first progress through without waiting out the interval.
  sinceProgress_.invalidate();
  progressPending_ = false;
}

void WindowFrontEnd::confirm() {
  {
    const std::lock_guard lock(mutex_);
    answered_ = true;
  }
  confirmed_.notify_all();
}

void WindowFrontEnd::answer(bool yes) {
  {
    const std::lock_guard lock(mutex_);
    yes_ = yes;
    answered_ = true;
  }
  confirmed_.notify_all();
}

void WindowFrontEnd::abandon() {
  {
    const std::lock_guard lock(mutex_);
    abandoned_ = true;
  }
  confirmed_.notify_all();
}

}  // namespace conversor::app
