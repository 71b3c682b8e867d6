#include "routines/frame/WindowCourse.h"

#include <QSet>
#include <stdexcept>

#include "routines/frame/RowFailures.h"

namespace conversor {

WindowCourse::WindowCourse(const Routine& routine, db::Connection& db, RunScope& scope, RowWalk& walk, FrontEnd& ui)
    : routine_(routine),
      db_(db),
      scope_(scope),
      walk_(walk),
      ui_(ui),
      block_(db, std::max(1, routine.window.rows)) {
  if (routine_.window.read != nullptr && routine_.window.read->slots < routine_.window.rows)
    throw std::logic_error("a window reads ahead for more rows than its read has slots");
}

std::vector<RowState> WindowCourse::run(int first) {
  const RunStates before = scope_.keepStates();
  int rows = routine_.window.rows;
  for (;;) {
    std::vector<RowState> chosen;
    std::optional<std::vector<RowState>> done;
    try {
      chosen = chooseRows(first, rows);
      done = tryRows(chosen);
    } catch (const std::logic_error&) {
      throw;
    } catch (const std::exception& e) {
      // The window's unit is undone; one that could not be leaves nothing
      // to fall back on.
      if (!db_.trustworthy()) throw;
      scope_.restoreStates(before);
      fallBackRows_ = std::max(int(chosen.size()), 1);
      ++counts_.fellBack;
      if (counts_.reason.isEmpty()) counts_.reason = errorText(e);
      return {};
    }
    if (done) {
      ++counts_.sent;
      return std::move(*done);
    }
    // A row's part did not fit the window's block: the window closes
    // before that row, which starts the next one.
    scope_.restoreStates(before);
    rows = int(lastFitting_);
  }
}

namespace {

// A key as the loosest comparison the engine may make of it: trailing
// blanks do not count in any collation, and a collation may ignore case,
// accents and the forms of one character. Two keys equal here may be one
// key for the column; two keys that differ here are two for any.
QString looseKey(const QString& key) {
  QString loose = key.normalized(QString::NormalizationForm_KD).toCaseFolded();
  loose.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
  while (!loose.isEmpty() && loose.back() == u' ') loose.chop(1);
  return loose;
}

}  // namespace

// From `first`, at most `rows` rows: the window ends before a row whose key
// an earlier row of it reads by, or may read by as the column compares
// them: that row must see what the earlier one writes. A window ended
// early costs a round trip; one that held both would read the database as
// it was before the earlier row wrote.
std::vector<RowState> WindowCourse::chooseRows(int first, int rows) {
  std::vector<RowState> chosen;
  QSet<QString> seen;
  for (int n = first; int(chosen.size()) < rows && walk_.has(n); ++n) {
    RowState row = walk_.state(n);
    if (routine_.window.key) {
      scope_.on(row);
      row.key = routine_.window.key(scope_);
      row.lastCell.clear();
      if (row.key.reads) {
        const QString loose = looseKey(row.key.key);
        if (seen.contains(loose)) break;
        seen.insert(loose);
      }
    }
    chosen.push_back(std::move(row));
  }
  return chosen;
}

// The window's reads ahead, its rows, and its one write, as one unit.
// Nothing when the part of a row did not fit (lastFitting_ rows did): then
// nothing was written.
std::optional<std::vector<RowState>> WindowCourse::tryRows(std::vector<RowState>& rows) {
  // The read ahead is a block too, which the unit would count as its write.
  const QHash<QString, std::any> ahead = readAhead(rows);
  rows.resize(rowsLeadingApart(ahead, rows));
  db::Unit unit(db_, db::UnitWrites::One);
  block_.clear();
  // The routes below point at this call's locals: none outlives it.
  struct Unrouted {
    RunScope& scope;
    ~Unrouted() { scope.route({}); }
  } unrouted{scope_};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    RowState& row = rows[i];
    std::optional<db::BlockPart> part;
    scope_.on(row);
    scope_.route({.readAhead = &ahead, .writes = [&part](db::BlockPart written) {
                    if (part) throw std::logic_error("a row of one part writes a second");
                    part = std::move(written);
                  }});
    if (routine_.readsWorkbook()) ui_.setLabel(Label::Label1, QString::number(row.row));
    routine_.row(scope_);
    if (part) {
      if (!block_.fits(*part)) {
        lastFitting_ = i;
        return std::nullopt;
      }
      block_.add(std::move(*part));
    }
  }
  block_.send(db_);
  unit.keep();
  return std::move(rows);
}

// How many of the window's rows lead to records no earlier row of it leads
// to (KeyedRead::leadsTo): the window ends before the first that does not.
std::size_t WindowCourse::rowsLeadingApart(const QHash<QString, std::any>& ahead,
                                           const std::vector<RowState>& rows) const {
  const KeyedRead* read = routine_.window.read;
  if (read == nullptr || !read->leadsTo || ahead.isEmpty()) return rows.size();
  QSet<QString> records;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].key.reads) continue;
    const QString record = read->leadsTo(ahead.value(rows[i].key.key));
    if (record.isEmpty()) continue;
    if (records.contains(record)) return i;
    records.insert(record);
  }
  return rows.size();
}

// What the window's rows read, by key: one statement for them all.
QHash<QString, std::any> WindowCourse::readAhead(const std::vector<RowState>& rows) const {
  QHash<QString, std::any> ahead;
  if (routine_.window.read == nullptr) return ahead;
  const KeyedRead* read = &scope_.formOf(*routine_.window.read);
  QStringList keys;
  for (const RowState& row : rows)
    if (row.key.reads) keys << row.key.key;
  if (keys.isEmpty()) return ahead;
  db::Params params(keys.begin(), keys.end());
  params.resize(std::size_t(read->slots), nullptr);
  for (db::Cursor many(db_, read->many, params); const QString& key : keys) {
    if (many.eof()) throw std::runtime_error("a window's read ahead ended early");
    ahead.insert(key, read->decode(*many));
    many.next();
  }
  return ahead;
}

}  // namespace conversor
