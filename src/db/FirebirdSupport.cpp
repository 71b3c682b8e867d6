#include "db/FirebirdSupport.h"

#include <QFileInfo>
#include <QStringList>
#include <cstring>

namespace conversor::db::detail {

QString errorText(Firebird::IStatus* status) {
  char buffer[8192];
  master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, status);
  buffer[sizeof buffer - 1] = '\0';
  // The engine puts each part of its text on a line of its own, the later
  // ones after a '-'; a message box or a list line shows only the first,
  // which is often not the cause ("string truncation" before "Cannot
  // transliterate ...").
  const QString all = QString::fromUtf8(buffer, static_cast<qsizetype>(std::strlen(buffer)));
  QStringList parts;
  for (QString line : all.split(u'\n')) {
    line = line.trimmed();
    if (!parts.isEmpty() && line.startsWith(u'-')) line = line.mid(1).trimmed();
    if (!line.isEmpty()) parts << line;
  }
  return parts.join(QStringLiteral("; "));
}

QString errorText(const Firebird::FbException& error) { return errorText(error.getStatus()); }

QByteArray databaseName(const QString& database) {
  if (database.contains(u':')) return database.toUtf8();
  return QFileInfo(database).absoluteFilePath().toUtf8();
}

}  // namespace conversor::db::detail
