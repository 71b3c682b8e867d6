#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "db/Database.h"

namespace conversor::db {

// The client-side row buffer: rows appended with the fields a routine sets,
// then applied to the table as inserts. Applying goes on past a refused row
// ("no limit on errors"); each row is its own unit of work.
class RowBuffer {
 public:
  RowBuffer(Connection& connection, QString table);
  // Starts a new row; a row still being edited is posted first.
  void append();
  // Sets a field of the row being edited (a later set of the same field
  // replaces the value).
  void set(const QString& field, Param value);
  void post();
  // Inserts every pending row (posting a row still being edited); returns
  // how many the database refused. A refused row is taken back whole and
  // stays pending, so the next apply offers it again; close() drops it.
  // A failure that is not a refusal of a row (the transaction or the
  // attachment failing, say) breaks the apply off and goes on: the rows
  // written before it have left the list, every other row is still pending,
  // whole and in order.
  int applyUpdates();
  // As applyUpdates(), but a refused row is dropped instead of kept: it is
  // not offered again. The engine's text of each refusal is appended to
  // `refusals` as it happens, in the order the rows were offered, so the
  // texts of rows refused before a failure that breaks the apply off are
  // there too. A row whose refusal cannot be taken back (its unit's undo
  // failing) is no refusal: it stays pending and the failure goes on.
  void applyUpdates(QStringList& refusals);
  // Drops the row being edited and every pending row.
  void close();
  std::size_t pendingCount() const { return pending_.size(); }

 private:
  struct Row { std::vector<std::pair<QString, Param>> fields; };
  // Returns how many were refused; `refusals` given: refused rows leave.
  int apply(QStringList* refusals);
  Connection& connection_;
  QString table_;
  std::vector<Row> pending_;
  Row current_;
  bool editing_ = false;
};

}  // namespace conversor::db
