/*
 * Shows a run on the terminal: lasting lines go to stdout, and a single progress line is redrawn
 * on stderr. That line has no line end, so dirty_ records that it is standing and clearProgress()
 * must wipe it before other text is written. The two timers serve different ends: shown_ spaces
 * the redraws, running_ gives the speed.
 */
#include "cli/Console.h"

#include <unistd.h>

#include <QLocale>
#include <algorithm>
#include <cstdio>

namespace conversor::cli {

namespace {

void writeLine(const QString& line, std::FILE* stream) {
  const QByteArray bytes = line.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
  std::fputc('\n', stream);
}

// 75 -> "1:15", 3725 -> "1:02:05".
QString clockText(qint64 seconds) {
  const qint64 hours = seconds / 3600;
  const QString minutesAndSeconds =
      QStringLiteral("%1:%2").arg(seconds / 60 % 60).arg(seconds % 60, 2, 10, QChar(u'0'));
  if (hours == 0) return minutesAndSeconds;
  // For 3725 seconds the minutes part is "2:05"; padded to five characters it becomes "02:05"
  // behind the hour.
  return QStringLiteral("%1:%2").arg(hours).arg(minutesAndSeconds.rightJustified(5, u'0'));
}

// The progress line: a bar, row r of n, percent, rows per second and the
// time left, then the row's key.
QString progressLine(int done, int total, qint64 elapsedMs, const QString& key) {
  // After 30 of 120 rows in 6 seconds: 5 of 20 marks, 25%, 5 rows/s and "0:18" left. With a total
  // of zero the percent and the time left are dropped.
  const QLocale locale;
  constexpr int kBarWidth = 20;
  // Capped at 1 so that a count past the total cannot make the dotted part's length negative.
  const double part = total > 0 ? std::min(1.0, double(done) / double(total)) : 0.0;
  const int filled = int(part * kBarWidth);
  QString line = u'[' + QString(filled, u'#') + QString(kBarWidth - filled, u'.') + QStringLiteral("] ");
  line += total > 0 ? Cli::tr("row %1 of %2").arg(locale.toString(done), locale.toString(total))
                    : Cli::tr("row %1").arg(locale.toString(done));
  if (total > 0) line += QStringLiteral("  %1%").arg(int(part * 100));
  // Guards both divisions: by the elapsed time, and by a speed of zero.
  if (elapsedMs > 0 && done > 0) {
    const double perSecond = double(done) * 1000.0 / double(elapsedMs);
    line += QStringLiteral("  ") + Cli::tr("%1 rows/s").arg(locale.toString(qRound64(perSecond)));
    if (total > done) line += QStringLiteral("  ") + Cli::tr("%1 left").arg(clockText(qRound64((total - done) / perSecond)));
  }
  if (!key.isEmpty()) line += QStringLiteral("  ") + key.left(24);
  return line;
}

}  // namespace

void writeOut(const QString& line) {
  writeLine(line, stdout);
  std::fflush(stdout);
}

void writeErr(const QString& line) { writeLine(line, stderr); }

// Without a terminal on stderr no progress is ever drawn, so dirty_ stays false and
// clearProgress() writes nothing.
ConsoleFrontEnd::ConsoleFrontEnd() : progress_(isatty(STDERR_FILENO) == 1) {
  shown_.start();
  running_.start();
}

ConsoleFrontEnd::~ConsoleFrontEnd() { clearProgress(); }

void ConsoleFrontEnd::setLabel(Label label, const QString& text) {
  // The text waits here for the next redraw; other labels are not shown.
  if (label == Label::Label5) key_ = text;
}

void ConsoleFrontEnd::progress(int done, int total) {
  if (!progress_) return;
  // Redrawn ten times a second at most, and at the last row.
  if (done != total && shown_.elapsed() < 100) return;
  shown_.restart();
  // Returns to the line's start and erases it first, so a shorter line leaves no remains of a
  // longer one.
  const QByteArray bytes = ("\r\033[K" + progressLine(done, total, running_.elapsed(), key_)).toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
  std::fflush(stderr);
  dirty_ = true;
}

void ConsoleFrontEnd::addListLine(const QString& line) {
  clearProgress();
  writeOut(line);
  ++listLines_;
}

// Does not wait for the user, and the text is not counted in listLineCount().
void ConsoleFrontEnd::showMessage(const QString& text) {
  clearProgress();
  writeOut(text);
}

void ConsoleFrontEnd::clearProgress() {
  if (!dirty_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  dirty_ = false;
}

}  // namespace conversor::cli
