/*
 * Builds the settings in layers, each overriding the one before: compiled-in values, then an INI
 * file if one is found, then two environment variables. The file search runs first, and its result
 * in sourceFile decides whether the INI layer is read and names the file in later error texts.
 * Finding no file is normal; a file that was named but is absent, cannot be read or holds a bad
 * value ends the load with an Error.
 */
#include "util/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace conversor {

namespace {

// The connection as the workbench ships: the municipal server on this
// machine, the conversion login.
const QString kShippedDatabase = QStringLiteral("localhost/3050:C:/QUENDARA/BANCOS/ZETRA7/SGB_DADOS/ZETRADADOS.FDB");
const QString kShippedUser = QStringLiteral("ZETUSR");
const QString kShippedPassword = QStringLiteral("plomek");
const QString kShippedRole = QStringLiteral("RoleName");
const QString kShippedServerCharSet = QStringLiteral("WIN1252");
const QString kShippedRoutine = QStringLiteral("IncluiCPFCNPJCorvelo1");
const QString kShippedWorkbook = QStringLiteral("C:\\PC\\Lumeco1.xls");

QString findSettingsFile(const QString& explicitFile) {
  // A path named on purpose has to exist: a mistyped one raises an Error that tells where the name
  // came from, rather than falling through to some other file.
  auto mustExist = [](const QString& file, const char* origin) {
    if (!QFileInfo(file).isFile())
      throw Error(QStringLiteral("Settings file %1 (%2) does not exist").arg(file, QLatin1String(origin)));
    return file;
  };
  if (!explicitFile.isEmpty()) return mustExist(explicitFile, "--config");
  const QString fromEnvironment = qEnvironmentVariable("CONVERSOR_CONFIG");
  if (!fromEnvironment.isEmpty()) return mustExist(fromEnvironment, "CONVERSOR_CONFIG");
  if (QFileInfo(QStringLiteral("conversor.ini")).isFile()) return QDir::current().absoluteFilePath(QStringLiteral("conversor.ini"));
  const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  const QString userFile = userFolder + QStringLiteral("/conversor/conversor.ini");
  // An empty folder means Qt knows no such location; without this test the path would start at the
  // root of the file system.
  if (!userFolder.isEmpty() && QFileInfo(userFile).isFile()) return userFile;
  return {};
}

}  // namespace

Settings Settings::load(const QString& explicitFile) {
  Settings settings;
  settings.sourceFile = findSettingsFile(explicitFile);

  auto& connection = settings.connection;
  connection.database = kShippedDatabase;
  connection.user = kShippedUser;
  connection.password = kShippedPassword;
  connection.role = kShippedRole;
  settings.serverCharSet = kShippedServerCharSet;
  settings.routine = kShippedRoutine;
  settings.workbook = kShippedWorkbook;

  if (!settings.sourceFile.isEmpty()) {
    QSettings ini(settings.sourceFile, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
      throw Error(QStringLiteral("Settings file %1 cannot be read").arg(settings.sourceFile));
    ini.beginGroup(QStringLiteral("Conexao"));
    // Each current value doubles as the default, so a missing key keeps the shipped one, while a
    // key present with an empty value replaces it.
    connection.database = ini.value(QStringLiteral("Database"), connection.database).toString();
    connection.user = ini.value(QStringLiteral("User_Name"), connection.user).toString();
    connection.password = ini.value(QStringLiteral("Password"), connection.password).toString();
    connection.role = ini.value(QStringLiteral("RoleName"), connection.role).toString();
    settings.serverCharSet = ini.value(QStringLiteral("ServerCharSet"), settings.serverCharSet).toString();
    bool dialectOk = false;
    connection.dialect = ini.value(QStringLiteral("SQLDialect"), 3).toInt(&dialectOk);
    // The flag catches text that is not a number, the range a number that is no dialect.
    if (!dialectOk || connection.dialect < 1 || connection.dialect > 3)
      throw Error(QStringLiteral("Settings file %1: SQLDialect must be 1, 2 or 3").arg(settings.sourceFile));
    ini.endGroup();

    ini.beginGroup(QStringLiteral("Build"));
    settings.routine = ini.value(QStringLiteral("Routine"), settings.routine).toString();
    settings.workbook = ini.value(QStringLiteral("Workbook"), settings.workbook).toString();
    // QSettings splits an unquoted comma into a list, which toString() turns into an empty text,
    // so a comma has to stand in quotes in the file to pass the length check.
    const QString separator = ini.value(QStringLiteral("DecimalSeparator"), QStringLiteral(",")).toString();
    if (separator.size() != 1)
      throw Error(QStringLiteral("Settings file %1: DecimalSeparator must be one character").arg(settings.sourceFile));
    settings.decimalSeparator = separator[0];
    ini.endGroup();
  }

  const QString database = qEnvironmentVariable("CONVERSOR_DATABASE");
  if (!database.isEmpty()) connection.database = database;
  // Unlike the database, a password variable that is set but empty still counts, so a blank
  // password can override the file's.
  if (qEnvironmentVariableIsSet("CONVERSOR_PASSWORD")) connection.password = qEnvironmentVariable("CONVERSOR_PASSWORD");
  return settings;
}

}  // namespace conversor
