/*
 * Turns what a run did to its rows into words. Each outcome has a fixed English word for reports
 * and a translated singular and plural pair for the summary. RunSummary's text methods read its
 * counters, pick a pair by number, and let the locale format the figures. OutcomeReport's methods
 * here keep the totals in step with the rows: clear() empties both, and changeLast() moves one row
 * from one total to another.
 */
#include "routines/Outcome.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <iterator>

namespace conversor {

namespace {

// The compiler asks for a case for every outcome; a value with none is past
// the last of them.
constexpr const char* reportWord(Outcome outcome) {
  // Has no default, so the compiler can warn of an outcome without a case. Such a value falls
  // through to the nullptr that the assertions below test for.
  switch (outcome) {
    case Outcome::Updated: return "updated";
    case Outcome::Created: return "created";
    case Outcome::Counted: return "counted";
    case Outcome::NotFound: return "not found";
    case Outcome::Skipped: return "skipped";
    case Outcome::Refused: return "refused";
    case Outcome::Failed: return "failed";
    case Outcome::Unchanged: return "unchanged";
  }
  return nullptr;
}

// With Unchanged as Last, kOutcomeCount is 8. An outcome added after it would take the value 8,
// and its case above would make this word non-null and stop the build.
static_assert(reportWord(static_cast<Outcome>(kOutcomeCount)) == nullptr,
              "an outcome follows Outcome::Last: kOutcomeCount would leave it out");
// The other side of the check: the highest counted value must have a word, so Last cannot run
// ahead of the cases.
static_assert(reportWord(static_cast<Outcome>(kOutcomeCount - 1)) != nullptr);

}  // namespace

// These words are not translated, unlike the summary's, so they are the same in every language.
QString outcomeName(Outcome outcome) { return QString::fromLatin1(reportWord(outcome)); }

namespace {

// The summary's words, singular and plural, in English; the translation
// gives each its own form. One is the only singular in both languages
// ("0 rows", "0 linhas"): Qt's plural rule for Brazilian Portuguese would
// make zero singular, so the two forms are two texts rather than one
// numerus text. The disambiguation keeps apart the forms English shares.
struct Text {
  // QT_TRANSLATE_NOOP3 expands to a braced pair of source and disambiguation, so these two fields
  // must keep this order.
  const char* source;
  const char* disambiguation;
};
struct Word {
  Text one;
  // Serves zero as well as two and more.
  Text many;
};

// Fills %1 only, with the number already formatted as text, so that it carries the locale's
// grouping. A text with a second placeholder needs its own code, as in rowsNotReadText().
QString counted(const QLocale& locale, qint64 n, Word word) {
  const Text& text = n == 1 ? word.one : word.many;
  return QCoreApplication::translate("RunSummary", text.source, text.disambiguation).arg(locale.toString(n));
}

// The four totals of every summary, then the others when they happened.
constexpr Outcome kAlwaysShown[] = {Outcome::Updated, Outcome::Created, Outcome::Counted, Outcome::Skipped};

// lupdate reads the words here; counted() translates them.
constexpr Word kRows = {QT_TRANSLATE_NOOP3("RunSummary", "%1 row", "one"),
                        QT_TRANSLATE_NOOP3("RunSummary", "%1 rows", "several")};
constexpr Word kRowsNotRead = {QT_TRANSLATE_NOOP3("RunSummary", "%1 row after row %2 was not read", "one"),
                               QT_TRANSLATE_NOOP3("RunSummary", "%1 rows after row %2 were not read", "several")};
constexpr Word kWindowsSent = {QT_TRANSLATE_NOOP3("RunSummary", "%1 window of rows sent", "one"),
                               QT_TRANSLATE_NOOP3("RunSummary", "%1 windows of rows sent", "several")};
constexpr Word kWindowsFellBack = {QT_TRANSLATE_NOOP3("RunSummary", "%1 ran again row by row", "one window"),
                                   QT_TRANSLATE_NOOP3("RunSummary", "%1 ran again row by row", "several windows")};

// Each text is spelled out as a literal because lupdate collects literals from the source and
// could not follow a composed string.
Word wordFor(Outcome outcome) {
  switch (outcome) {
    case Outcome::Updated:
      return {QT_TRANSLATE_NOOP3("RunSummary", "%1 updated", "one"),
              QT_TRANSLATE_NOOP3("RunSummary", "%1 updated", "several")};
    case Outcome::Created:
      return {QT_TRANSLATE_NOOP3("RunSummary", "%1 created", "one"),
              QT_TRANSLATE_NOOP3("RunSummary", "%1 created", "several")};
    case Outcome::Counted:
      return {QT_TRANSLATE_NOOP3("RunSummary", "%1 counted", "one"),
              QT_TRANSLATE_NOOP3("RunSummary", "%1 counted", "several")};
    case Outcome::NotFound:
      return {QT_TRANSLATE_NOOP3("RunSummary", "%1 not found", "one"),
              QT_TRANSLATE_NOOP3("RunSummary", "%1 not found", "several")};
    case Outcome::Skipped:
      return {QT_TRANSLATE_NOOP3("RunSummary", "%1 skipped", "one"),
              QT_TRANSLATE_NOOP3("RunSummary", "%1 skipped", "several")};
    case Outcome::Refused:
      return {QT_TRANSLATE_NOOP3("RunSummary", "%1 refused", "one"),
              QT_TRANSLATE_NOOP3("RunSummary", "%1 refused", "several")};
    case Outcome::Failed:
      return {QT_TRANSLATE_NOOP3("RunSummary", "%1 failed", "one"),
              QT_TRANSLATE_NOOP3("RunSummary", "%1 failed", "several")};
    case Outcome::Unchanged:
      return {QT_TRANSLATE_NOOP3("RunSummary", "%1 unchanged", "one"),
              QT_TRANSLATE_NOOP3("RunSummary", "%1 unchanged", "several")};
  }
  // Reached only by a value outside the enum. The callers pass the listed outcomes or values below
  // kOutcomeCount.
  return {};
}

}  // namespace

QString RunSummary::text(const QLocale& locale) const {
  const auto alwaysShown = [](Outcome outcome) {
    return std::find(std::begin(kAlwaysShown), std::end(kAlwaysShown), outcome) != std::end(kAlwaysShown);
  };
  QStringList totals;
  for (Outcome outcome : kAlwaysShown) totals << counted(locale, count(outcome), wordFor(outcome));
  // Goes through the rest in enum order. Those already shown are passed over, so no total appears
  // twice, and a zero here is left out.
  for (int i = 0; i < kOutcomeCount; ++i) {
    const auto outcome = static_cast<Outcome>(i);
    if (!alwaysShown(outcome) && count(outcome) != 0) totals << counted(locale, count(outcome), wordFor(outcome));
  }

  const double seconds = double(elapsedMs) / 1000.0;
  QString line = counted(locale, rowsRead, kRows) + QStringLiteral(": ") + totals.join(QStringLiteral(", ")) +
                 QStringLiteral("; ") + locale.toString(seconds, 'f', 1) + QStringLiteral(" s");
  // A run under one millisecond has no rate, which also avoids dividing by zero. The rate comes
  // from the milliseconds, not the rounded seconds: 9,998 rows in 1,640 ms show as 1.6 s and 6,096
  // rows/s.
  if (elapsedMs > 0) {
    const qint64 perSecond = qRound64(double(rowsRead) * 1000.0 / double(elapsedMs));
    line += QStringLiteral(" (") +
            QCoreApplication::translate("RunSummary", "%1 rows/s").arg(locale.toString(perSecond)) + u')';
  }
  if (rowsNotRead > 0) line += QStringLiteral("; ") + rowsNotReadText(locale);
  // Tested before failure, so a dry run that failed gets the dry-run words alone.
  if (dryRun) {
    line += QStringLiteral("; ") + QCoreApplication::translate("RunSummary", "dry run: nothing was written");
  } else if (failed) {
    line += QStringLiteral("; ") +
            (nothingKept ? QCoreApplication::translate("RunSummary", "stopped by an error, nothing was written")
                         : QCoreApplication::translate("RunSummary", "stopped by an error"));
  }
  return line;
}

QString RunSummary::rowsNotReadText(const QLocale& locale) const {
  if (rowsNotRead <= 0) return {};
  // Chosen here rather than by counted(), since this text also has a %2. The row number goes in as
  // a plain integer, without grouping: 9999, not 9,999.
  const Text& text = rowsNotRead == 1 ? kRowsNotRead.one : kRowsNotRead.many;
  // The row is a row number, as the list and the options spell it.
  return QCoreApplication::translate("RunSummary", text.source, text.disambiguation)
      .arg(locale.toString(rowsNotRead))
      .arg(lastRowRead);
}

QString RunSummary::windowsText(const QLocale& locale) const {
  if (windows.sent == 0 && windows.fellBack == 0) return {};
  QString line = counted(locale, windows.sent, kWindowsSent);
  if (windows.fellBack > 0) {
    // A copy, because replace() changes the string in place. Line breaks become spaces to keep the
    // result on one line.
    QString reason = windows.reason;
    line += QStringLiteral("; ") + counted(locale, windows.fellBack, kWindowsFellBack) + QStringLiteral(": ") +
            reason.replace(u'\r', u' ').replace(u'\n', u' ');
  }
  return line;
}

void OutcomeReport::clear() {
  rows_.clear();
  // Goes back to zero together with rows_, whose written rows it counts.
  written_ = 0;
  summary_ = RunSummary();
}


void OutcomeReport::changeLast(Outcome outcome, QString detail) {
  if (rows_.empty()) return;
  RowOutcome& last = rows_.back();
  // The old outcome must leave its total before it is overwritten below. One down and one up keep
  // the sum of the totals the same, and giving the same outcome again changes only the detail.
  --summary_.byOutcome[last.outcome];
  ++summary_.byOutcome[outcome];
  last.outcome = outcome;
  last.detail = std::move(detail);
}

}  // namespace conversor
