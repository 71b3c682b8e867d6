/*
 * Decides whether a run goes on after a row's error, and records the rows it passes. goesOnAfter()
 * judges the error once the unit is undone; failed() and refused() then put a line on the
 * operator's list and set the row's outcome, which the report takes from there. Only failed() adds
 * to the count that tooMany() checks, so refused rows do not use up the limit.
 */
#include "routines/frame/RowFailures.h"

#include <QCoreApplication>
#include <new>

#include "util/Stop.h"

namespace conversor {

namespace {

struct Texts {
  Q_DECLARE_TR_FUNCTIONS(RunFrame)
};

// A CR LF pair becomes two spaces, as each character is replaced on its own.
QString oneLine(QString text) { return text.replace(u'\r', u' ').replace(u'\n', u' '); }

}  // namespace

QString errorText(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Error*>(&e)) return own->message();
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return Texts::tr("Out of memory");
  return QString::fromLocal8Bit(e.what());
}

bool RowFailures::goesOnAfter(const std::exception& e, const RowState& row, bool trustworthy) const {
  return options_.dryRun && row.row > 0 && trustworthy && dynamic_cast<const db::ConnectionLost*>(&e) == nullptr &&
         dynamic_cast<const std::bad_alloc*>(&e) == nullptr && dynamic_cast<const Stopped*>(&e) == nullptr;
}

void RowFailures::failed(RowState& row, const std::exception& e) {
  const QString text = errorText(e);
  const QString cell = dynamic_cast<const db::DatabaseError*>(&e) != nullptr ? QString() : row.lastCell;
  ui_.addListLine(
      oneLine(RunError(text, row.row, cell, routine_.readsWorkbook() ? workbookPath_ : QString(), routine_.source)
                  .withPlace()));
  // With cell B7 the outcome reads "B7: text". Unlike the list line, it keeps the error's line
  // breaks.
  row.outcome.emplace(Outcome::Failed, cell.isEmpty() ? text : QStringLiteral("%1: %2").arg(cell, text));
  ++failedRows_;
}

void RowFailures::refused(RowState& row, const db::DatabaseError& e) {
  const QString message = oneLine(e.message());
  const bool item = routine_.source == RowSource::Query;
  ui_.addListLine((item ? QStringLiteral("Item %1 ignorado: %2") : QStringLiteral("Linha %1 ignorada: %2"))
                      .arg(row.row)
                      .arg(message));
  row.outcome.emplace(Outcome::Refused, message);
}

QString RowFailures::tooManyText() const {
  return Texts::tr("The dry run stopped after %1 failed rows, the most it lists").arg(failedRows_);
}

}  // namespace conversor
