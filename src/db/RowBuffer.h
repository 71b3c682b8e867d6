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
  void append();
  void set(const QString& field, Param value);
  void post();
  // Inserts every pending row; returns how many the database refused.
  int applyUpdates();

 private:
  struct Row { std::vector<std::pair<QString, Param>> fields; };
  Connection& connection_;
  QString table_;
  std::vector<Row> pending_;
  Row current_;
};

}  // namespace conversor::db
