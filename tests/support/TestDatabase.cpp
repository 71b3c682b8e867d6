#include "TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "db/Catalogue.h"

namespace conversor::test {

namespace {

// Making the catalogue takes the engine a second or two; every test program
// runs many times under ctest, so one ready-made database per version of the
// catalogue is kept in the temporary folder and copied (a closed database
// file is copied safely).
QString readyMadeCatalogue() {
  const QString folder = QDir::tempPath() + QStringLiteral("/conversor-test-databases");
  if (!QDir().mkpath(folder)) throw db::DatabaseError(QStringLiteral("Cannot make the folder %1").arg(folder));
  const QString path = folder + QStringLiteral("/catalogue-%1.fdb").arg(db::catalogueFingerprint());
  if (QFileInfo::exists(path)) return path;
  // Made under a name of its own and renamed, so that a test program running
  // at the same time never copies a half-made file.
  const QString making = folder + QStringLiteral("/making-%1-%2.fdb")
                                      .arg(QCoreApplication::applicationPid())
                                      .arg(QRandomGenerator::global()->generate());
  // Thrown away after the tests: no need to wait for the disk on every commit.
  db::createCatalogueDatabase(making, QStringLiteral("ZETUSR"), false);
  if (!QFile::rename(making, path)) QFile::remove(making);  // another program was first
  return path;
}

}  // namespace

TestDatabase::TestDatabase() {
  if (!dir_.isValid()) throw db::DatabaseError(QStringLiteral("No temporary folder: %1").arg(dir_.errorString()));
  path_ = dir_.filePath(QStringLiteral("ZETRADADOS.FDB"));
  const QString source = readyMadeCatalogue();
  if (!QFile::copy(source, path_)) {
    throw db::DatabaseError(QStringLiteral("Cannot copy %1 to %2").arg(source, path_));
  }
  QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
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
