#pragma once

// Above both the database layer and the helpers: the settings name a
// connection, so they cannot live among the helpers the database layer uses.

#include <QChar>
#include <QString>
#include <QStringList>

#include "db/Database.h"

namespace conversor {

// The settings of the workbench, from an INI file (conversor.example.ini,
// shipped beside the programs, holds every key with the shipped values):
//   [Conexao]  Database, User_Name, Password, RoleName, ServerCharSet,
//              SQLDialect (the connection; built-in values when absent, and
//              the built-in password is empty)
//              RunLog (1, the default: keep the run log in the database;
//              0: a database where no table of ours may be added),
//              RecomputeStatistics (0, the default: a run only says which
//              indexes' statistics no longer fit their tables; 1: it
//              recomputes them first, where its user may),
//              Journal (1, the default: keep beside the log what each run
//              replaced, so that it can be undone; 0: runs cannot be undone)
//   [Build]    Routine, Workbook, DecimalSeparator (what the button runs;
//              the window keeps its user's choice of the first two here)
// The file is the one given, else $CONVERSOR_CONFIG, else ./conversor.ini,
// else conversor.ini in the user's config folder, else conversor.ini beside
// the program. CONVERSOR_DATABASE and CONVERSOR_PASSWORD override the file.
//
// The file is read as Windows writes INI files by hand, not as QSettings
// would: a value is the text after '=' as it stands (a backslash or a comma
// is itself), blanks around it dropped; a ';' after a blank starts a comment;
// "double quotes" around a value keep its blanks and semicolons. Section and
// key names match in any case. Lines are blank, comments (; or #), [section]
// headers or key=value; anything else, or text that is not UTF-8, refuses
// the whole file.
struct Settings {
  db::ConnectionSettings connection;
  QString serverCharSet;  // the database's own character set, as shipped
  QString routine;
  QString workbook;
  QChar decimalSeparator = u',';
  bool runLog = true;
  bool recomputeStatistics = false;
  bool journal = true;
  QString sourceFile;  // the INI file read, empty when none was found
  // What is odd in the file but does not stop a run (an unknown key in
  // [Conexao] or [Build], a key given twice), one message each, in file
  // order; for the front end to show.
  QStringList warnings;

  // Throws Error on a settings file that exists but cannot be read or is not
  // a settings file, or on a value that makes no sense (a DecimalSeparator
  // that is not one character). No message shows a value of the file.
  static Settings load(const QString& explicitFile = {});

  // Refuses a database name, user name, role or password longer than the
  // engine's connection block can carry, or than any real file name (Error
  // naming the setting, never its value): the engine's own refusal names
  // none, or quotes the whole value. Run by load(), and again by a
  // front end that overrides the connection's settings.
  static void checkCredentials(const db::ConnectionSettings& connection);

  // Where a front end keeps what its user chose: the file read, else
  // conversor.ini in the user's config folder.
  QString choicesFile() const;
  // Sets Routine and Workbook in the [Build] section of `file`, leaving
  // every other line of it as it stands (a comment after a replaced value
  // included); makes the file, and its folder, when missing. Nothing else
  // of the settings is written: the password never. The file is replaced
  // whole or not at all, with its permissions kept. Throws Error naming the
  // file when it is not a settings file or cannot be written, or when a
  // value could not be read back as it is (a line break in it).
  static void saveBuildChoice(const QString& file, const QString& routine, const QString& workbook);
};

}  // namespace conversor
