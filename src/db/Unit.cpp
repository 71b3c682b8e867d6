/*
 * Keeps nested units of work inside the explicit transaction by means of savepoints. Beginning a
 * unit merely adds it to a list; its savepoint is set when a statement that may write arrives, so
 * a unit that reads costs the engine nothing. A unit of one write sets no savepoint and refuses a
 * second write. Units must end in the reverse order of their start, as ending or undoing takes the
 * last one off the list. A failed undo clears trustworthy, which Connection::commit checks.
 */
#include <stdexcept>

#include "db/EngineHandles.h"

namespace conversor::db {

void Connection::Handles::beforeStatement(bool readsOnly) {
  if (!transaction || readsOnly) return;
  // Outer units come first, so that savepoints nest as the units do. With two ordinary units open,
  // the first write sets CONVERSOR_UNIT_0 and then CONVERSOR_UNIT_1, the second write sets none.
  for (std::size_t depth = 0; depth < units.size(); ++depth) {
    Unit& unit = units[depth];
    if (unit.oneWrite) {
      if (unit.wrote) throw std::logic_error("a unit of one write sends a second statement that writes");
    } else if (!unit.savepoint) {
      unitStatement(depth, 0)->execute(&status.wrapper, transaction.get(), nullptr, nullptr, nullptr, nullptr);
      unit.savepoint = true;
    }
  }
}

void Connection::Handles::afterWrite() {
  // A write in an inner unit counts for the outer ones too. A refused statement does not get here,
  // so a unit of one write can still be undone after it.
  for (Unit& unit : units)
    if (unit.oneWrite && transaction) unit.wrote = true;
}

fb::IStatement* Connection::Handles::unitStatement(std::size_t depth, int which) {
  while (unitStatements.size() <= depth) unitStatements.emplace_back();
  Owned<fb::IStatement>& slot = unitStatements[depth][static_cast<std::size_t>(which)];
  if (!slot) {
    // The name depends on the depth alone, so the prepared statements serve later units at the
    // same depth.
    const QByteArray name = "CONVERSOR_UNIT_" + QByteArray::number(static_cast<qulonglong>(depth));
    const QByteArray sql = which == 0   ? "SAVEPOINT " + name
                           : which == 1 ? "RELEASE SAVEPOINT " + name + " ONLY"
                                        : "ROLLBACK TO SAVEPOINT " + name;
    slot = prepare(sql, transaction.get());
  }
  return slot.get();
}

void Connection::beginUnit(UnitWrites writes) { handles_->units.push_back({.oneWrite = writes == UnitWrites::One}); }

void Connection::endUnit() {
  Handles& h = *handles_;
  if (h.units.empty()) return;
  const Handles::Unit unit = h.units.back();
  const std::size_t depth = h.units.size() - 1;
  h.units.pop_back();
  if (!unit.savepoint || !h.transaction) return;
  // An outermost unit's savepoint is left standing: the next outermost
  // unit's SAVEPOINT of the same name releases it, and a commit ends it.
  // A row of one short statement then costs two statements, not three.
  if (depth == 0) return;
  try {
    h.unitStatement(depth, 1)->execute(&h.status.wrapper, h.transaction.get(), nullptr, nullptr, nullptr, nullptr);
  } catch (const fb::FbException& e) {
    h.raise(e);
  }
}

void Connection::undoUnit() {
  Handles& h = *handles_;
  if (h.units.empty()) return;
  const Handles::Unit unit = h.units.back();
  const std::size_t depth = h.units.size() - 1;
  h.units.pop_back();
  // A unit of one write whose write went through has nothing to go back to.
  if (unit.wrote) throw DatabaseError(Texts::tr("A unit's write cannot be taken back: it set no savepoint"));
  if (!unit.savepoint || !h.transaction) return;
  try {
    h.unitStatement(depth, 2)->execute(&h.status.wrapper, h.transaction.get(), nullptr, nullptr, nullptr, nullptr);
    // Going back to a savepoint leaves it standing, so it is released as well.
    h.unitStatement(depth, 1)->execute(&h.status.wrapper, h.transaction.get(), nullptr, nullptr, nullptr, nullptr);
  } catch (const fb::FbException& e) {
    h.raise(e);
  }
}

Unit::Unit(Connection& db, UnitWrites writes) : db_(db) { db_.beginUnit(writes); }

Unit::~Unit() {
  if (open_) undo();
}

void Unit::keep() {
  if (!open_) throw std::logic_error("a unit kept after it ended");
  // Set before endUnit, which takes the unit off the list even when it throws: an undo by the
  // destructor would then take off an outer unit.
  open_ = false;
  db_.endUnit();
}

bool Unit::undo() noexcept {
  if (!open_) return db_.trustworthy();
  open_ = false;
  try {
    db_.undoUnit();
    return true;
  } catch (...) {
    db_.handles_->trustworthy = false;
    return false;
  }
}

}  // namespace conversor::db
