#pragma once

// Writes described by what they change (Write), so that the database layer
// can keep what each of them replaced: while a connection journals a run
// (Connection::setJournalRun), every Write it sends runs in a form that,
// in the same statement, reads each record's values before the write and
// after it, and adds them to the journal table CONVERSOR_DIARIO. The
// records of one statement (a row's part, a window's row, a write of its
// own) are gathered in one text and kept as one row of the journal, so a
// row that writes five records pays one insert, not five, and a window of
// rows through a server pays no round trip more.
//
// The journal's text is a run of records: the table and the operation (I,
// U, D), each as a piece ("=" LENGTH ":" TEXT, the length in characters),
// then three lists of columns, each ended by "|": the record's key (its
// primary key's columns; empty for a table without one), its values before
// (U, D) and after (I, U). A column is its name, then "-" for NULL, or "="
// LENGTH ":" VALUE, or "#" BYTES ":" VALUE (the value's length in UTF-8
// bytes, which the engine knows of a UTF8 string without counting its
// characters), or, for a value not a string, "~" VALUE ";", the value as
// the engine turns it into text and back
// exactly (a NUMERIC with its scale, a date yyyy-mm-dd, a timestamp with
// its ten-thousandths, a CHAR with its blanks, a text blob whole). The
// values kept are those of the columns the write sets (an
// update's assignments, an insert's columns) and of every column for a
// delete or for any write to a table without a primary key, whose record
// only its values tell apart.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "db/Database.h"
#include "db/NamedStatement.h"

namespace conversor::db {

class BlockPart;

// One column's value in the journal: nullopt for NULL.
struct JournalValue {
  QString column;
  std::optional<QString> value;
};
using JournalValues = std::vector<JournalValue>;

// A table's or column's name as SQL takes it whatever its spelling: in
// double quotes.
QString quotedName(const QString& name);

// The journal's text of some columns, and back. decodeJournal() throws
// Error on a text that is not one.
QString encodeJournal(const JournalValues& values);
JournalValues decodeJournal(const QString& text);

// One record a write changed, as its journal row holds it.
struct JournalRecord {
  QString table;
  QChar operation;  // I, U or D
  JournalValues key;
  JournalValues before;
  JournalValues after;
};
// The records of one journal row's text, in the order they were written.
// Throws Error on a text that is not one.
std::vector<JournalRecord> decodeJournalRecords(const QString& text);
// The text of records, as the engine writes it.
QString encodeJournalRecords(const std::vector<JournalRecord>& records);

// A table's columns as the engine describes them, and its primary key's
// columns (none for a table without one).
struct JournalColumn {
  QString name;
  int fieldType = 0;  // RDB$FIELD_TYPE
  int width = 0;      // characters, for a string
  bool utf8 = false;  // a string or text blob in UTF8 (or UNICODE_FSS), whose bytes are UTF-8
  bool kept = true;   // false: a binary blob, which the journal does not hold
};
struct TableShape {
  QString table;
  std::vector<JournalColumn> columns;
  QStringList key;
  const JournalColumn* column(const QString& name) const;
};
// Empty columns when the database has no such table. Asked of the
// catalogue once per connection.
const TableShape& tableShape(Connection& db, const QString& table);

// The engine's expression that gives a column's value as the journal holds
// it, without its name ("-" or "=LEN:VALUE"), so that a record read now
// compares exactly with the journal. `row` is NEW, OLD, a table's name or
// its alias; empty in an insert's RETURNING, which names its columns alone.
QString journalPiece(const QString& row, const JournalColumn& column);

// An insert, update or delete of one table, described by the columns it
// sets and the condition of the records it reaches. The texts name their
// inputs as a block does (":CODE"): inside a part they are the part's
// inputs; sent on its own (write()), they are bound by name.
class Write {
 public:
  using Values = std::vector<std::pair<QString, QString>>;  // column, expression

  Write() = default;

  static Write insert(QString table, Values values);
  // `condition` names the table by its name, or its columns alone.
  static Write update(QString table, Values assignments, QString condition);
  static Write remove(QString table, QString condition);
  // The same update, reaching the table's records from `source`, a derived
  // table with its name S ("(select ...) S") of the rows that lead to them, which meet the table
  // (named T) as `on` says; the condition and assignments name the table T.
  Write drivenBy(QString source, QString on) const;
  // An insert that gives back some of its record's values into the part's
  // variables: `values` "COD_ARE", `into` ":AREA".
  Write returning(QString values, QString into) const;

  enum class Kind : std::uint8_t { Insert, Update, Delete };
  Kind kind() const { return kind_; }
  const QString& table() const { return table_; }
  // The plain statement, naming its inputs.
  const QString& text() const { return plain_.text(); }
  const NamedStatement& plain() const { return plain_; }

  // The statements that make the write and keep what it replaced in the
  // part's journal text (variable J$T), as the `step`th write of a part;
  // `variables` gets what they declare.
  QString journaled(Connection& db, int step, QString& variables) const;

 private:
  Write(Kind kind, QString table, Values values, QString condition, QString source = {}, QString on = {});

  Kind kind_ = Kind::Update;
  QString table_;
  Values values_;
  QString condition_;
  QString source_;
  QString on_;
  QString returning_;
  QString into_;
  NamedStatement plain_;
};

// What a part that journals declares, and what it runs last: its journal
// text kept as one row of the journal, when it holds any record.
QString journalVariables();
QString journalFlush(qint64 run, const QString& text = QStringLiteral("J$T"), const QString& count = QStringLiteral("J$N"));
// The journal text's widest length, in characters.
int journalTextWidth();

// Sends the write on its own with these values: the plain statement, or,
// while the connection journals a run, one block that writes and keeps
// what it replaced (its inputs typed as the plain statement's are).
void write(Connection& db, const Write& write, const NamedParams& values);

}  // namespace conversor::db
