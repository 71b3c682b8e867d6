#include "routines/Outcome.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <iterator>

namespace conversor {

QString outcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Updated: return QStringLiteral("updated");
    case Outcome::Created: return QStringLiteral("created");
    case Outcome::Counted: return QStringLiteral("counted");
    case Outcome::NotFound: return QStringLiteral("not found");
    case Outcome::Skipped: return QStringLiteral("skipped");
    case Outcome::Refused: return QStringLiteral("refused");
    case Outcome::Failed: return QStringLiteral("failed");
    case Outcome::Unchanged: return QStringLiteral("unchanged");
  }
  return {};
}

namespace {

// The operators read the summary in Brazilian Portuguese whatever the
// machine's locale: its numbers keep the Brazilian form ("9.998", "1,6 s").
const QLocale& brazilian() {
  static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
  return locale;
}

QString number(qint64 n) { return brazilian().toString(n); }

// The summary's words, singular and plural. Written in the users' language,
// as the operators compare it with the routines' own texts; kept apart so
// that a translation can replace them.
struct Word {
  const char* one;
  const char* many;
};

QString counted(qint64 n, Word word) {
  const char* text = n == 1 ? word.one : word.many;
  return number(n) + u' ' + QCoreApplication::translate("RunSummary", text);
}

// The four totals of every summary, then the others when they happened.
constexpr Outcome kAlwaysShown[] = {Outcome::Updated, Outcome::Created, Outcome::Counted, Outcome::Skipped};

Word wordFor(Outcome outcome) {
  switch (outcome) {
    case Outcome::Updated: return {"atualizada", "atualizadas"};
    case Outcome::Created: return {"criada", "criadas"};
    case Outcome::Counted: return {"contada", "contadas"};
    case Outcome::NotFound: return {"não encontrada", "não encontradas"};
    case Outcome::Skipped: return {"ignorada", "ignoradas"};
    case Outcome::Refused: return {"recusada", "recusadas"};
    case Outcome::Failed: return {"com erro", "com erro"};
    case Outcome::Unchanged: return {"sem alteração", "sem alteração"};
  }
  return {"", ""};
}

}  // namespace

QString RunSummary::text() const {
  const auto alwaysShown = [](Outcome outcome) {
    return std::find(std::begin(kAlwaysShown), std::end(kAlwaysShown), outcome) != std::end(kAlwaysShown);
  };
  QStringList totals;
  for (Outcome outcome : kAlwaysShown) totals << counted(count(outcome), wordFor(outcome));
  for (int i = 0; i < kOutcomeCount; ++i) {
    const auto outcome = static_cast<Outcome>(i);
    if (!alwaysShown(outcome) && byOutcome[i] != 0) totals << counted(byOutcome[i], wordFor(outcome));
  }

  const double seconds = double(elapsedMs) / 1000.0;
  QString line = counted(rowsRead, {"linha", "linhas"}) + QStringLiteral(": ") + totals.join(QStringLiteral(", ")) +
                 QStringLiteral("; ") + brazilian().toString(seconds, 'f', 1) + QStringLiteral(" s");
  if (elapsedMs > 0)
    line += QStringLiteral(" (%1 %2)").arg(number(qRound64(double(rowsRead) * 1000.0 / double(elapsedMs))),
                                            QCoreApplication::translate("RunSummary", "linhas/s"));
  if (dryRun) {
    line += QStringLiteral("; ") + QCoreApplication::translate("RunSummary", "simulação: nada foi gravado");
  } else if (failed) {
    line += QStringLiteral("; ") + (nothingKept ? QCoreApplication::translate("RunSummary", "interrompida por erro, nada foi gravado")
                                                : QCoreApplication::translate("RunSummary", "interrompida por erro"));
  }
  return line;
}

void OutcomeReport::clear() {
  rows_.clear();
  summary_ = RunSummary();
}

void OutcomeReport::add(RowOutcome row) {
  ++summary_.rowsRead;
  ++summary_.byOutcome[static_cast<int>(row.outcome)];
  rows_.push_back(std::move(row));
}

void OutcomeReport::changeLast(Outcome outcome, QString detail) {
  if (rows_.empty()) return;
  RowOutcome& last = rows_.back();
  --summary_.byOutcome[static_cast<int>(last.outcome)];
  ++summary_.byOutcome[static_cast<int>(outcome)];
  last.outcome = outcome;
  last.detail = std::move(detail);
}

}  // namespace conversor
