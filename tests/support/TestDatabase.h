#pragma once

// A fresh embedded database with every table and generator of the
// catalogue, in a temporary folder that goes away with it.
//
// One database per test suite:
//
//   class AreaTest : public conversor::test::DatabaseTest {};
//
//   TEST_F(AreaTest, Something) {
//     database().exec("INSERT INTO IP_CAD_IPTU (COD_EMP_IPT, COD_IPT) VALUES (1, ?)",
//                     {QStringLiteral("000000123")});
//     db::Connection connection(database().settings());   // the code under test
//     ...
//     connection.detach();
//     EXPECT_EQ(database().value("SELECT COUNT(*) FROM IP_CAD_AREAS"), "1");
//   }
//
// DatabaseTest makes the database in SetUpTestSuite and removes it in
// TearDownTestSuite, so rows written by one test of the suite are seen by
// the next: clean up with exec("DELETE FROM ...") where that matters.
//
// The helper's own connection commits each exec() at once, so another
// connection sees the rows. Before `build/conversor` runs on the file (one
// process at a time may open it), call detach(); the next exec() or rows()
// attaches again. Code under test must detach its own connections too.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "db/Database.h"

namespace conversor::test {

class TestDatabase {
 public:
  // Creates the database; throws db::DatabaseError when it cannot.
  TestDatabase();
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  // The database file, and the settings to reach it (user ZETUSR, no
  // password: the embedded engine asks for none).
  const QString& path() const { return path_; }
  db::ConnectionSettings settings() const;
  // The folder the database lives in, free for other files of the test.
  QString folder() const { return dir_.path(); }

  // The helper's own connection, attached at its first statement.
  db::Connection& connection();
  void detach();

  // Runs one statement, committed at once.
  void exec(const QString& sql, const db::Params& params = {});
  // Every row of a select, each field as its text (in select order; dates
  // dd.MM.yyyy, decimals with a comma, null as the empty text).
  std::vector<QStringList> rows(const QString& sql, const db::Params& params = {});
  // The first field of the first row, or the empty text when there is none.
  QString value(const QString& sql, const db::Params& params = {});

 private:
  QTemporaryDir dir_;
  QString path_;
  std::unique_ptr<db::Connection> connection_;
};

// A gtest fixture base: one fresh database per test suite.
class DatabaseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  static TestDatabase& database();

 private:
  static TestDatabase* database_;
};

}  // namespace conversor::test
