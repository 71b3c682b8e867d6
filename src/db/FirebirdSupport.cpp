#include "db/FirebirdSupport.h"

#include "db/Charsets.h"
#include "util/Error.h"

#include <QFileInfo>
#include <QStringList>
#include <cstring>

namespace conversor::db::detail {

bool HandleDeleter::rolledBack(Firebird::ITransaction* transaction) noexcept {
  Status quiet;
  quiet.check.init();
  transaction->rollback(&quiet.check);
  return (quiet.check.getState() & Firebird::IStatus::STATE_ERRORS) == 0;
}

QString errorText(Firebird::IStatus* status, unsigned charset) {
  char buffer[8192];
  master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, status);
  buffer[sizeof buffer - 1] = '\0';
  // The engine puts each part of its text on a line of its own, the later
  // ones after a '-'; a message box or a list line shows only the first,
  // which is often not the cause ("string truncation" before "Cannot
  // transliterate ...").
  const auto length = static_cast<qsizetype>(std::strlen(buffer));
  QString all;
  try {
    all = charset == kCharsetNone || charset == kCharsetOctets ? QString::fromUtf8(buffer, length)
                                                               : TextDecoders().decode(charset, buffer, length);
  } catch (const Error&) {
    all = QString::fromUtf8(buffer, length);  // a set with no decoder: its ASCII still reads
  }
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
