#pragma once

// Driving the window as a user would: pressing its button, waiting for the
// run, confirming the message boxes it opens.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

// Failure messages show texts as texts, not as arrays of UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace conversor::test {

// Runs the event loop until done() holds; false when timeoutMs passed first.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QTest::qWait(5);
  }
  return true;
}

struct SeenBox {
  QMessageBox::Icon icon;
  QString text;
};

// Presses OK on every message box that opens, and records what each said.
// The boxes are modal: the test's own code does not get control back while
// one is open, so this works from a timer, which runs inside the box's event
// loop. beforeConfirm, when set, runs there too, with the box still open.
class BoxConfirmer {
 public:
  BoxConfirmer() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
  }

  static QMessageBox* openBox() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
    return nullptr;
  }

  std::function<void(QMessageBox*)> beforeConfirm;
  const std::vector<SeenBox>& seen() const { return seen_; }
  void clear() { seen_.clear(); }

 private:
  void poll() {
    if (busy_) return;  // beforeConfirm may run the event loop
    QMessageBox* box = openBox();
    if (!box) return;
    busy_ = true;
    seen_.push_back({box->icon(), box->text()});
    if (beforeConfirm) beforeConfirm(box);
    box->button(QMessageBox::Ok)->click();
    busy_ = false;
  }

  QTimer timer_;
  bool busy_ = false;
  std::vector<SeenBox> seen_;
};

// Answers the next file dialog that opens with `path`, as a user typing it
// and pressing the dialog's button would; like the message boxes, the
// dialog is modal, so this works from a timer.
class FileDialogAnswerer {
 public:
  explicit FileDialogAnswerer(QString path) : path_(std::move(path)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
  }
  bool answered() const { return answered_; }

 private:
  void poll() {
    if (answered_) return;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      if (!dialog || !dialog->isVisible()) continue;
      answered_ = true;
      dialog->selectFile(path_);
      static_cast<QDialog*>(dialog)->accept();  // the dialog's own accept(), which checks the name
      return;
    }
  }

  QString path_;
  QTimer timer_;
  bool answered_ = false;
};

}  // namespace conversor::test
