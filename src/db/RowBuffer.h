#pragma once

#include <QString>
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
  // Drops the row being edited and every pending row.
  void close();
  std::size_t pendingCount() const { return pending_.size(); }

 private:
  struct Row { std::vector<std::pair<QString, Param>> fields; };
  Connection& connection_;
  QString table_;
  std::vector<Row> pending_;
  Row current_;
  bool editing_ = false;
};

}  // namespace conversor::db
