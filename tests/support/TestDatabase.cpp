#include "TestDatabase.h"

#include "db/Catalogue.h"

namespace conversor::test {

TestDatabase::TestDatabase() {
  if (!dir_.isValid()) throw db::DatabaseError(QStringLiteral("No temporary folder: %1").arg(dir_.errorString()));
  path_ = dir_.filePath(QStringLiteral("ZETRADADOS.FDB"));
  // Thrown away after the suite: no need to wait for the disk on every commit.
  db::createCatalogueDatabase(path_, QStringLiteral("ZETUSR"), false);
}

TestDatabase::~TestDatabase() {
  // The file must be closed before its folder goes.
  connection_.reset();
}

db::ConnectionSettings TestDatabase::settings() const {
  db::ConnectionSettings settings;
  settings.database = path_;
  settings.user = QStringLiteral("ZETUSR");
  return settings;
}

db::Connection& TestDatabase::connection() {
  if (!connection_) connection_ = std::make_unique<db::Connection>(settings());
  return *connection_;
}

void TestDatabase::detach() {
  if (connection_) connection_->detach();
}

void TestDatabase::exec(const QString& sql, const db::Params& params) { connection().execute(sql, params); }

std::vector<QStringList> TestDatabase::rows(const QString& sql, const db::Params& params) {
  db::Statement& statement = connection().statement(sql);
  const QStringList names = statement.fieldNames();
  std::vector<QStringList> result;
  statement.open(params);
  while (!statement.eof()) {
    QStringList row;
    for (int i = 0; i < names.size(); ++i) row << statement.textAt(i);
    result.push_back(row);
    statement.next();
  }
  statement.close();
  return result;
}

QString TestDatabase::value(const QString& sql, const db::Params& params) {
  const auto all = rows(sql, params);
  return all.empty() || all.front().isEmpty() ? QString() : all.front().front();
}

TestDatabase* DatabaseTest::database_ = nullptr;

void DatabaseTest::SetUpTestSuite() { database_ = new TestDatabase; }

void DatabaseTest::TearDownTestSuite() {
  delete database_;
  database_ = nullptr;
}

TestDatabase& DatabaseTest::database() { return *database_; }

}  // namespace conversor::test
