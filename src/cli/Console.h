#pragma once

// What every command of the command line shares: its exit statuses, its
// texts' translation context, its two output streams and the usage error.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <string_view>

#include "routines/RunOptions.h"
#include "util/Error.h"

namespace conversor::cli {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The context of the command line's own texts in the translations.
struct Cli {
  Q_DECLARE_TR_FUNCTIONS(Cli)
};

// A mistake in the command's words, the user's to mend: exit status 2,
// followed by a pointer to --help.
class UsageError : public Error {
 public:
  using Error::Error;
};

// One line, UTF-8; stdout is flushed at once so that it interleaves with
// stderr as it happened.
void writeOut(const QString& line);
void writeErr(const QString& line);

// A routine's or other fixed name, as the program spells it.
inline QString latin1(std::string_view name) {
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// Message boxes and list-box lines go to stdout, one per line, as the window
// would show them; progress goes to stderr, one line redrawn in place, and
// only to a terminal.
class ConsoleFrontEnd : public FrontEnd {
 public:
  ConsoleFrontEnd();
  ~ConsoleFrontEnd() override;
  ConsoleFrontEnd(const ConsoleFrontEnd&) = delete;
  ConsoleFrontEnd& operator=(const ConsoleFrontEnd&) = delete;

  void setLabel(Label label, const QString& text) override;
  void progress(int done, int total) override;
  void addListLine(const QString& line) override;
  int listLineCount() const override { return listLines_; }
  void showMessage(const QString& text) override;

  // Wipes the progress line, before anything else is written to stderr.
  void clearProgress();

 private:
  bool progress_;
  bool dirty_ = false;
  int listLines_ = 0;
  QElapsedTimer shown_;
  QElapsedTimer running_;
  QString key_;
};

}  // namespace conversor::cli
