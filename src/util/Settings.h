#pragma once

#include <QChar>
#include <QString>

#include "db/Database.h"

namespace conversor {

// The settings of the workbench, from an INI file:
//   [Conexao]  Database, User_Name, Password, RoleName, ServerCharSet,
//              SQLDialect, ... (the connection; shipped values when absent)
//   [Build]    Routine, Workbook, DecimalSeparator (what the button runs)
// The file is the one given, else $CONVERSOR_CONFIG, else ./conversor.ini,
// else conversor.ini in the user's config folder. CONVERSOR_DATABASE and
// CONVERSOR_PASSWORD override the file.
struct Settings {
  db::ConnectionSettings connection;
  QString serverCharSet;  // the database's own character set, as shipped
  QString routine;
  QString workbook;
  QChar decimalSeparator = u',';
  QString sourceFile;  // the INI file read, empty when none was found

  // Throws Error on a settings file that exists but cannot be read, or on a
  // value that makes no sense (a DecimalSeparator that is not one character).
  static Settings load(const QString& explicitFile = {});
};

}  // namespace conversor
