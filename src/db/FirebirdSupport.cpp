#include "db/FirebirdSupport.h"

#include <QFileInfo>
#include <cstring>

namespace conversor::db::detail {

QString errorText(Firebird::IStatus* status) {
  char buffer[8192];
  master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, status);
  buffer[sizeof buffer - 1] = '\0';
  return QString::fromUtf8(buffer, static_cast<qsizetype>(std::strlen(buffer))).trimmed();
}

QString errorText(const Firebird::FbException& error) { return errorText(error.getStatus()); }

QByteArray databaseName(const QString& database) {
  if (database.contains(u':')) return database.toUtf8();
  return QFileInfo(database).absoluteFilePath().toUtf8();
}

}  // namespace conversor::db::detail
