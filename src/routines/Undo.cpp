/*
 * Takes a run back by walking its journal in reverse. undoRun checks that a journal exists, takes
 * the routine's lock, gathers the parts of the run and refuses if one of them has no usable
 * journal. The records then go through one Undoer inside one transaction, each compared with the
 * database before it is reversed. A dry run or a single conflict rolls everything back; otherwise
 * the undo is logged as a run of its own and the parts are marked undone before the commit.
 */
#include "routines/Undo.h"

#include <QCoreApplication>
#include <QHash>
#include <QSysInfo>
#include <algorithm>
#include <optional>

#include "routines/RunLog.h"
#include "routines/UndoJournal.h"

namespace conversor {

namespace {

struct Texts {
  Q_DECLARE_TR_FUNCTIONS(Undo)
};

using Entry = db::JournalRecord;
using db::quotedName;

// A missing value is bound as SQL NULL, which stays distinct from an empty text.
db::Param param(const std::optional<QString>& value) {
  return value ? db::Param(*value) : db::Param(nullptr);
}

QString shown(const std::optional<QString>& value) { return value ? *value : QStringLiteral("NULL"); }

QString valuesText(const JournalValues& values) {
  QStringList parts;
  for (const JournalValue& v : values) parts << v.column + u'=' + shown(v.value);
  return parts.join(QStringLiteral(", "));
}

// The runs that are parts of the same run as `run`: the runs it went on
// from and those that went on from it, oldest first.
std::vector<qint64> partsOf(db::Connection& db, qint64 run) {
  // Walks back through resumedFrom, putting each run in front, then forward through CONTINUA_DE,
  // appending. If 7 went on from 5 and 9 went on from 7, asking for 7 gives 5, 7, 9.
  UndoJournal journal(db);
  std::vector<qint64> parts{run};
  for (qint64 from = journal.state(run).resumedFrom; from > 0; from = journal.state(from).resumedFrom) {
    // A run already in the list means the links form a circle; without this check the walk would
    // not end.
    if (std::find(parts.begin(), parts.end(), from) != parts.end()) break;
    parts.insert(parts.begin(), from);
  }
  db::Statement& next =
      db.statement(QStringLiteral("SELECT EXECUCAO FROM CONVERSOR_DIARIO_EXECUCOES WHERE CONTINUA_DE = ?"));
  for (qint64 last = run;;) {
    std::optional<qint64> found;
    for (db::Cursor c(next, {std::int64_t(last)}); !c.eof(); c.next()) found = c->integer(u"EXECUCAO");
    if (!found || std::find(parts.begin(), parts.end(), *found) != parts.end()) break;
    parts.push_back(*found);
    last = *found;
  }
  return parts;
}

std::vector<Entry> entriesOf(db::Connection& db, const std::vector<qint64>& runs) {
  std::vector<Entry> entries;
  // One TEXTO can hold several records. They are collected in the order written, run by run and by
  // ID, and the final reverse turns the whole list, including the records within one text: a, b
  // from run 5 and c from run 7 come out as c, b, a.
  db::Statement& select = db.statement(QStringLiteral(
      "SELECT TEXTO FROM CONVERSOR_DIARIO WHERE EXECUCAO = ? ORDER BY ID"));
  for (const qint64 run : runs)
    for (db::Cursor c(select, {std::int64_t(run)}); !c.eof(); c.next())
      for (db::JournalRecord& record : db::decodeJournalRecords(c->text(u"TEXTO"))) entries.push_back(std::move(record));
  std::reverse(entries.begin(), entries.end());
  return entries;
}

// Reverses one journal record per call. It opens no transaction itself: the caller must hold one
// and pass the records newest first, since each check expects the later writes to be taken back
// already.
class Undoer {
 public:
  explicit Undoer(db::Connection& db) : db_(db) {}

  void undo(const Entry& entry, UndoReport& report) {
    const TableShape& shape = shapeOf(entry.table);
    const bool keyed = !entry.key.empty();
    const QString key = keyed ? valuesText(entry.key) : valuesText(entry.operation == u'D' ? entry.before : entry.after);
    // Where the record is now: by its key, or by every value the run left.
    const JournalValues& where = keyed ? entry.key : entry.after;
    if (entry.operation == u'D') {
      // Only the existence of the key matters here, so no columns are asked for. A record without
      // a key cannot be checked this way and is simply inserted again.
      if (keyed && recordNow(shape, where, {})) {
        report.conflicts.push_back({entry.table, key, {}, Texts::tr("(deleted)"), Texts::tr("(a record with this key)")});
        return;
      }
      QStringList names;
      QStringList marks;
      db::Params values;
      for (const JournalValue& v : entry.before) {
        names << quotedName(v.column);
        marks << QStringLiteral("?");
        values.push_back(param(v.value));
      }
      db_.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quotedName(entry.table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                  values);
      report.actions << Texts::tr("insert again into %1: %2").arg(entry.table, valuesText(entry.before));
      return;
    }
    const std::optional<JournalValues> now = recordNow(shape, where, entry.after);
    if (!now) {
      report.conflicts.push_back({entry.table, key, {}, Texts::tr("(the record)"), Texts::tr("(no record)")});
      return;
    }
    bool changed = false;
    for (std::size_t i = 0; i < entry.after.size(); ++i) {
      // now holds its values in the order of entry.after, so one index serves both. The loop goes
      // on after a difference, so that the report names each changed column of the record.
      if ((*now)[i].value == entry.after[i].value) continue;
      report.conflicts.push_back(
          {entry.table, key, entry.after[i].column, shown(entry.after[i].value), shown((*now)[i].value)});
      changed = true;
    }
    if (changed) return;
    const auto [condition, conditionValues] = locate(where);
    // Without a key the condition matches on values, and identical records may share them; ROWS 1
    // keeps the statement to one of them.
    const QString one = keyed ? QString() : QStringLiteral(" ROWS 1");
    if (entry.operation == u'I') {
      db_.execute(QStringLiteral("DELETE FROM %1 WHERE %2%3").arg(quotedName(entry.table), condition, one), conditionValues);
      report.actions << Texts::tr("delete from %1: %2").arg(entry.table, key);
      return;
    }
    QStringList sets;
    db::Params values;
    for (const JournalValue& v : entry.before) {
      sets << quotedName(v.column) + QStringLiteral(" = ?");
      values.push_back(param(v.value));
    }
    // The parameters are positional: those of SET must come before those of WHERE.
    values.insert(values.end(), conditionValues.begin(), conditionValues.end());
    db_.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3%4")
                    .arg(quotedName(entry.table), sets.join(QStringLiteral(", ")), condition, one),
                values);
    report.actions << Texts::tr("restore in %1 (%2): %3").arg(entry.table, key, valuesText(entry.before));
  }

 private:
  const TableShape& shapeOf(const QString& table) { return tableShape(db_, table); }

  // Builds the condition and its parameters in the same order. IS NOT DISTINCT FROM lets a NULL
  // match a NULL; with a plain equals sign, a record holding a NULL in one of these columns would
  // never be found.
  static std::pair<QString, db::Params> locate(const JournalValues& where) {
    QStringList conditions;
    db::Params values;
    for (const JournalValue& v : where) {
      conditions << quotedName(v.column) + QStringLiteral(" IS NOT DISTINCT FROM ?");
      values.push_back(param(v.value));
    }
    return {conditions.join(QStringLiteral(" AND ")), values};
  }

  // The record's values now, of the columns of `columns` (in their order),
  // or nullopt when no record is found.
  std::optional<JournalValues> recordNow(const TableShape& shape, const JournalValues& where,
                                         const JournalValues& columns) {
    // Keeps the select list from being empty when no columns are asked for, as in the check before
    // inserting again.
    QStringList fields{QStringLiteral("1 AS FOUND_")};
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const JournalColumn* column = shape.column(columns[i].column);
      if (column == nullptr)
        throw Error(Texts::tr("%1 has no column %2 any more: the run cannot be undone").arg(shape.table, columns[i].column));
      fields << journalPiece(QStringLiteral("T"), *column) + QStringLiteral(" AS P%1").arg(i);
    }
    const auto [condition, values] = locate(where);
    const db::Cursor c(db_, QStringLiteral("SELECT FIRST 1 %1 FROM %2 T WHERE %3")
                                .arg(fields.join(QStringLiteral(", ")), quotedName(shape.table), condition),
                       values);
    if (c.eof()) return std::nullopt;
    JournalValues now;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const QString piece = c->text(QStringLiteral("P%1").arg(i));
      // The piece read is the value as the journal writes it, without the column name. With the
      // name put in front it decodes like a journal entry, so both sides of the comparison have
      // gone through the same form.
      now.push_back({columns[i].column, decodeJournal(columns[i].column + piece).front().value});
    }
    return now;
  }

  db::Connection& db_;
};

QString runsText(const std::vector<qint64>& runs) {
  QStringList ids;
  for (const qint64 run : runs) ids << QString::number(run);
  return ids.join(QStringLiteral(", "));
}

}  // namespace

UndoReport undoRun(db::Connection& db, qint64 run, bool dryRun, const std::function<void(int, int)>& progress) {
  if (!RunLog(db).exists() || !UndoJournal(db).exists())
    throw RunRefused(Texts::tr("This database keeps no journal of its runs: nothing can be undone"));
  const std::optional<RunRecord> record = [&db, run]() -> std::optional<RunRecord> {
    for (const RunRecord& r : RunLog(db).recent({}, 1 << 30))
      if (r.id == run) return r;
    return std::nullopt;
  }();
  if (!record) throw RunRefused(Texts::tr("The run log holds no run %1").arg(run));
  // No run of the routine meanwhile, nor a second undo of it.
  const RoutineLock lock(db, record->routine);
  UndoReport report;
  report.runs = partsOf(db, run);
  UndoJournal journal(db);
  // The states are read under the lock, and all of them before anything is written: one part
  // without a kept journal refuses the whole undo.
  for (const qint64 part : report.runs) {
    const UndoJournal::RunJournalState state = journal.state(part);
    if (state.state == QLatin1String(kJournalUndone))
      throw RunRefused(Texts::tr("Run %1 was undone already (by run %2)").arg(part).arg(state.undoneBy));
    if (state.state == QLatin1String(kJournalForgotten))
      throw RunRefused(Texts::tr("The journal of run %1 was dropped (runs --forget-before): it cannot be undone").arg(part));
    if (state.state != QLatin1String(kJournalKept))
      throw RunRefused(Texts::tr("Run %1 kept no journal: it cannot be undone").arg(part));
  }
  const std::vector<Entry> entries = entriesOf(db, report.runs);
  // Every record is checked against what the run left and taken back in
  // the same walk, newest first: a record the run wrote twice is compared
  // with what its later write left, then with what its earlier one left.
  db.startTransaction();
  try {
    Undoer undoer(db);
    int done = 0;
    for (const Entry& entry : entries) {
      // A conflict does not stop the walk, so the report gathers them all. A record left alone by
      // a conflict may conflict again at its older entries.
      undoer.undo(entry, report);
      // With 1200 records this reports at 500 and 1000; the end itself is not reported.
      if (++done % kUndoProgressEvery == 0 && progress) progress(done, int(entries.size()));
    }
    // A dry run has executed the same statements as a real one, so it meets the same refusals from
    // the engine; only the rollback sets it apart. undoRun stays 0 in the report.
    if (dryRun || !report.conflicts.empty()) {
      db.rollback();
      return report;
    }
    db::Statement& insert = db.statement(QStringLiteral(
        "INSERT INTO CONVERSOR_EXECUCOES (ID, ROTINA, USUARIO, HOST, INICIO, FIM, SITUACAO, CONTAGENS) VALUES "
        "(GEN_ID(GEN_CONVERSOR_EXECUCOES, 1), ?, CURRENT_USER, ?, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, ?, ?) "
        "RETURNING ID"));
    insert.execute({QStringLiteral("desfazer"), QSysInfo::machineHostName().left(255), QString::fromLatin1(kRunFinished),
                    Texts::tr("undid run %1 of %2: %3 records").arg(runsText(report.runs), record->routine).arg(entries.size())
                        .left(1000)});
    report.undoRun = insert.integer(u"ID");
    // The undo's own writes are not journaled, so a later attempt to undo this run is refused by
    // the state check above.
    db.execute(QStringLiteral("INSERT INTO CONVERSOR_DIARIO_EXECUCOES (EXECUCAO, SITUACAO) VALUES (?, ?)"),
               {std::int64_t(report.undoRun), QString::fromLatin1(kJournalNotKept)});
    for (const qint64 part : report.runs)
      db.execute(QStringLiteral("UPDATE CONVERSOR_DIARIO_EXECUCOES SET SITUACAO = ?, DESFEITA_POR = ? WHERE EXECUCAO = ?"),
                 {QString::fromLatin1(kJournalUndone), std::int64_t(report.undoRun), std::int64_t(part)});
    db.commit();
  } catch (...) {
    // The transaction may have ended already when the exception arrives, hence the test before
    // rolling back.
    if (db.inTransaction()) db.rollback();
    throw;
  }
  return report;
}

}  // namespace conversor
