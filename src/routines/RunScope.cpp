/*
 * Serves a routine's work with the current row: workbook cells, query fields, reads by key and the
 * row's write. The row and its route are set from outside before the work runs. The route decides
 * whether a keyed read is answered from results fetched for a whole window, and whether a write is
 * sent at once or handed on. The count and the states can be copied aside and put back.
 */
#include "routines/RunScope.h"

#include <QCoreApplication>
#include <stdexcept>

#include "util/UnitFuncoes.h"

namespace conversor {

namespace {

struct Texts {
  Q_DECLARE_TR_FUNCTIONS(RunFrame)
};

// Reads the letters as base 26 with A as 1, then shifts to a zero-based index: "AB" gives 1, then
// 1 * 26 + 2 = 28, so 27.
int columnIndex(QStringView letters) {
  int column = 0;
  for (QChar c : letters) column = column * 26 + (c.toUpper().unicode() - 'A' + 1);
  return column - 1;
}

}  // namespace

QString RunScope::cell(QStringView column) const {
  if (workbook_ == nullptr) throw Error(Texts::tr("This routine reads no workbook"));
  // Noted before the read, so that an error thrown while reading finds the address of this cell.
  row_->lastCell = column.toString().toUpper() + QString::number(row_->row);
  return Trim(workbook_->text(row_->row, columnIndex(column)));
}

Currency RunScope::currencyCell(QStringView column) const {
  return Currency::parse(PontoParaVirgula(cell(column)), decimalSeparator_);
}

QString RunScope::field(QStringView name) const {
  if (row_->item == nullptr || fieldNames_ == nullptr) throw Error(Texts::tr("This routine walks no query"));
  // The names and the item's fields run in parallel: a name's position is its value's position.
  for (qsizetype i = 0; i < fieldNames_->size(); ++i)
    if (fieldNames_->at(i).compare(name, Qt::CaseInsensitive) == 0) return row_->item->at(i);
  throw db::DatabaseError(Texts::tr("Field '%1' not found").arg(name.toString()));
}

void RunScope::showKey(const QString& key) {
  row_->reportKey = key;
  ui.setLabel(Label::Label5, key);
}

void RunScope::outcome(Outcome outcome, const QString& detail) { row_->outcome.emplace(outcome, detail); }

std::any RunScope::readByKey(const KeyedRead& read, const QString& key) {
  if (route_.readAhead != nullptr) {
    const auto found = route_.readAhead->constFind(key);
    // A window's rows see the database as it was before the window: a read
    // the window did not make ahead would miss what its earlier rows write.
    if (found == route_.readAhead->cend()) throw std::logic_error("a window's row reads what the window did not read ahead");
    return *found;
  }
  const KeyedRead& form = formOf(read);
  db::Statement& one = db.statement(form.one.sql());
  one.openSingleRow(form.one.params({{form.key, key}}));
  return form.decode(one);
}

void RunScope::write(db::BlockPart part) {
  if (part.empty()) return;
  if (route_.writes) return route_.writes(std::move(part));
  db::execute(db, part);
}

RunStates RunScope::keepStates() const {
  RunStates kept{count_, {}};
  for (const RoutineState& state : states_) {
    if (!state.copy) throw std::logic_error("a routine with windows keeps a state that cannot be copied");
    kept.states.push_back({state.type, state.copy(state.value.get()), state.copy});
  }
  return kept;
}

void RunScope::restoreStates(const RunStates& kept) {
  count_ = kept.count;
  states_.clear();
  for (const RoutineState& state : kept.states)
    states_.push_back({state.type, state.copy(state.value.get()), state.copy});
}

}  // namespace conversor
