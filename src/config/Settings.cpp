#include "config/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <optional>
#include <utility>

#include "util/Error.h"

namespace conversor {

namespace {

// This file's texts for the user, under one translation context.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(Settings)
};

// The connection as the workbench ships: the municipal server on this
// machine, the conversion login. The password is not among them: it comes
// from a settings file (the shipped one is conversor.example.ini), so that
// the programs hold none; an embedded database needs none, and a server
// refuses a missing one in its own words.
const QString kShippedDatabase = QStringLiteral("localhost/3050:C:/QUENDARA/BANCOS/ZETRA7/SGB_DADOS/ZETRADADOS.FDB");
const QString kShippedUser = QStringLiteral("ZETUSR");
const QString kShippedRole = QStringLiteral("RoleName");
const QString kShippedServerCharSet = QStringLiteral("WIN1252");
const QString kShippedRoutine = QStringLiteral("IncluiCPFCNPJCorvelo1");
const QString kShippedWorkbook = QStringLiteral("C:\\PC\\Lumeco1.xls");

const QString kConnectionSection = QStringLiteral("Conexao");
const QString kBuildSection = QStringLiteral("Build");
const QStringList kConnectionKeys = {QStringLiteral("Database"),   QStringLiteral("User_Name"),
                                     QStringLiteral("Password"),   QStringLiteral("RoleName"),
                                     QStringLiteral("ServerCharSet"), QStringLiteral("SQLDialect"),
                                     QStringLiteral("RunLog"), QStringLiteral("RecomputeStatistics"),
                                     QStringLiteral("Journal")};
const QStringList kBuildKeys = {QStringLiteral("Routine"), QStringLiteral("Workbook"),
                                QStringLiteral("DecimalSeparator")};

// A settings file is a few hundred bytes; anything this large is some other
// file given by mistake, and is not read into memory whole.
constexpr qint64 kMaxFileSize = 1024 * 1024;

QString userSettingsFile() {
  const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return userFolder.isEmpty() ? QString() : userFolder + QStringLiteral("/conversor/conversor.ini");
}

QString findSettingsFile(const QString& explicitFile) {
  auto mustExist = [](const QString& file, const char* origin) {
    const QFileInfo info(file);
    if (info.isFile()) return file;
    // Something that is there but is no file is named for what it is: a
    // pipe or a device would otherwise be read, or waited on, for ever.
    if (info.isDir())
      throw Error(Texts::tr("Settings file %1 (%2) is a folder, not a file").arg(file, QLatin1String(origin)));
    if (info.exists())
      throw Error(Texts::tr("Settings file %1 (%2) is not a regular file (a device, a pipe or a socket)")
                      .arg(file, QLatin1String(origin)));
    throw Error(Texts::tr("Settings file %1 (%2) does not exist").arg(file, QLatin1String(origin)));
  };
  if (!explicitFile.isEmpty()) return mustExist(explicitFile, "--config");
  const QString fromEnvironment = qEnvironmentVariable("CONVERSOR_CONFIG");
  if (!fromEnvironment.isEmpty()) return mustExist(fromEnvironment, "CONVERSOR_CONFIG");
  if (QFileInfo(QStringLiteral("conversor.ini")).isFile()) return QDir::current().absoluteFilePath(QStringLiteral("conversor.ini"));
  const QString userFile = userSettingsFile();
  if (!userFile.isEmpty() && QFileInfo(userFile).isFile()) return userFile;
  // Last, the machine's own settings: where the programs are, as a build
  // folder or a copy of the programs keeps them.
  if (QCoreApplication::instance() != nullptr) {
    const QString besideProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/conversor.ini");
    if (QFileInfo(besideProgram).isFile()) return besideProgram;
  }
  return {};
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Where the comment after a value starts (the ';' after a blank, unless
// inside the double quotes that open the value), or the text's size.
qsizetype commentStart(QStringView text) {
  qsizetype first = 0;
  while (first < text.size() && isBlank(text[first])) ++first;
  qsizetype commentSearch = 1;
  if (first < text.size() && text[first] == u'"') {
    const qsizetype closing = text.indexOf(u'"', first + 1);
    if (closing > 0) commentSearch = closing + 1;
  }
  for (qsizetype i = commentSearch; i < text.size(); ++i)
    if (text[i] == u';' && isBlank(text[i - 1])) return i;
  return text.size();
}

// The text after '=' as the value: the comment cut off, blanks around
// dropped, then one pair of double quotes around the whole.
QString settingValue(QStringView text) {
  text = text.left(commentStart(text)).trimmed();
  if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') text = text.mid(1, text.size() - 2);
  return text.toString();
}

// The one of `names` that `name` spells in some case, or empty.
QString knownName(const QStringList& names, const QString& name) {
  for (const QString& known : names)
    if (known.compare(name, Qt::CaseInsensitive) == 0) return known;
  return {};
}

// The values of [Conexao] and [Build], keyed "Section/Key" in the spelling
// of kConnectionKeys and kBuildKeys. Keys of other sections are someone
// else's and are passed over.
QHash<QString, QString> readSettingsFile(const QString& path, QStringList& warnings) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw Error(Texts::tr("Settings file %1 cannot be read: %2").arg(path, file.errorString()));
  QByteArray bytes = file.read(kMaxFileSize + 1);
  if (file.error() != QFileDevice::NoError)
    throw Error(Texts::tr("Settings file %1 cannot be read: %2").arg(path, file.errorString()));
  if (bytes.size() > kMaxFileSize)
    throw Error(Texts::tr("Settings file %1 is not a settings file: it is larger than 1 MiB").arg(path));
  // Windows, Unix and old Mac line ends alike, so that line numbers match
  // what an editor shows.
  bytes.replace("\r\n", "\n");
  bytes.replace('\r', '\n');

  QHash<QString, QString> values;
  QHash<QString, QString> lineOfKey;
  QString section;
  const QStringList* sectionKeys = nullptr;
  const QList<QByteArray> lines = bytes.split('\n');
  for (qsizetype index = 0; index < lines.size(); ++index) {
    const QString lineText = QString::number(index + 1);
    // Stateless: a sequence cut short at the line's end is an error too. A
    // byte order mark is dropped.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString line = decoder(lines[index]);
    if (decoder.hasError())
      throw Error(
          Texts::tr("Settings file %1: line %2 is not UTF-8 text (save the file as UTF-8)").arg(path, lineText));
    for (const QChar c : line) {
      if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F)
        throw Error(
            Texts::tr("Settings file %1 is not a text file: line %2 holds a control character").arg(path, lineText));
    }

    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#')) continue;
    auto notASetting = [&] {
      return Error(Texts::tr("Settings file %1: line %2 is not a setting: it is neither key=value, a [section] "
                             "nor a comment (; or #)")
                       .arg(path, lineText));
    };
    if (trimmed.startsWith(u'[')) {
      const qsizetype closing = trimmed.indexOf(u']');
      const QString after = closing < 0 ? QString() : trimmed.mid(closing + 1).trimmed();
      if (closing < 0 || !(after.isEmpty() || after.startsWith(u';') || after.startsWith(u'#'))) throw notASetting();
      section = trimmed.mid(1, closing - 1).trimmed();
      sectionKeys = nullptr;
      for (const auto& [name, keys] : {std::pair{&kConnectionSection, &kConnectionKeys}, std::pair{&kBuildSection, &kBuildKeys}}) {
        if (section.compare(*name, Qt::CaseInsensitive) == 0) {
          section = *name;
          sectionKeys = keys;
        }
      }
      continue;
    }
    const qsizetype equals = trimmed.indexOf(u'=');
    if (equals < 0) throw notASetting();
    const QString key = trimmed.left(equals).trimmed();
    if (key.isEmpty()) throw notASetting();
    if (sectionKeys == nullptr) continue;

    const QString name = knownName(*sectionKeys, key);
    if (name.isEmpty()) {
      warnings
          << Texts::tr("Settings file %1: unknown key %2 in [%3] (line %4), ignored").arg(path, key, section, lineText);
      continue;
    }
    const QString slot = section + u'/' + name;
    if (lineOfKey.contains(slot)) {
      warnings << Texts::tr("Settings file %1: %2 in [%3] is given on lines %4 and %5; line %5 counts")
                      .arg(path, name, section, lineOfKey.value(slot), lineText);
    }
    lineOfKey.insert(slot, lineText);
    values.insert(slot, settingValue(QStringView(trimmed).mid(equals + 1)));
  }
  return values;
}

// The text after '=' that reads back as `value`: the value as it is where
// it can, else in double quotes; none for a value no line can hold.
std::optional<QString> writtenValue(const QString& value) {
  for (const QChar c : value)
    if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F) return std::nullopt;
  if (settingValue(value) == value) return value;
  const QString quoted = u'"' + value + u'"';
  if (settingValue(quoted) == value) return quoted;
  return std::nullopt;
}

}  // namespace

Settings Settings::load(const QString& explicitFile) {
  Settings settings;
  settings.sourceFile = findSettingsFile(explicitFile);

  auto& connection = settings.connection;
  connection.database = kShippedDatabase;
  connection.user = kShippedUser;
  connection.role = kShippedRole;
  settings.serverCharSet = kShippedServerCharSet;
  settings.routine = kShippedRoutine;
  settings.workbook = kShippedWorkbook;

  if (!settings.sourceFile.isEmpty()) {
    const QHash<QString, QString> values = readSettingsFile(settings.sourceFile, settings.warnings);
    auto take = [&values](const QString& section, const char* key, QString& target) {
      const auto found = values.constFind(section + u'/' + QLatin1String(key));
      if (found != values.constEnd()) target = *found;
    };
    take(kConnectionSection, "Database", connection.database);
    take(kConnectionSection, "User_Name", connection.user);
    take(kConnectionSection, "Password", connection.password);
    take(kConnectionSection, "RoleName", connection.role);
    QString dialect = QStringLiteral("3");
    take(kConnectionSection, "SQLDialect", dialect);
    bool dialectOk = false;
    connection.dialect = dialect.toInt(&dialectOk);
    if (!dialectOk || connection.dialect < 1 || connection.dialect > 3)
      throw Error(Texts::tr("Settings file %1: SQLDialect must be 1, 2 or 3").arg(settings.sourceFile));

    QString runLog = QStringLiteral("1");
    take(kConnectionSection, "RunLog", runLog);
    if (runLog != u"0" && runLog != u"1")
      throw Error(Texts::tr("Settings file %1: RunLog must be 1 or 0").arg(settings.sourceFile));
    settings.runLog = runLog == u"1";
    QString recompute = QStringLiteral("0");
    take(kConnectionSection, "RecomputeStatistics", recompute);
    if (recompute != u"0" && recompute != u"1")
      throw Error(Texts::tr("Settings file %1: RecomputeStatistics must be 1 or 0").arg(settings.sourceFile));
    settings.recomputeStatistics = recompute == u"1";
    QString journal = QStringLiteral("1");
    take(kConnectionSection, "Journal", journal);
    if (journal != u"0" && journal != u"1")
      throw Error(Texts::tr("Settings file %1: Journal must be 1 or 0").arg(settings.sourceFile));
    settings.journal = journal == u"1";

    take(kBuildSection, "Routine", settings.routine);
    take(kBuildSection, "Workbook", settings.workbook);
    QString separator = QStringLiteral(",");
    take(kBuildSection, "DecimalSeparator", separator);
    if (separator.size() != 1)
      throw Error(Texts::tr("Settings file %1: DecimalSeparator must be one character").arg(settings.sourceFile));
    settings.decimalSeparator = separator[0];
  }

  const QString database = qEnvironmentVariable("CONVERSOR_DATABASE");
  if (!database.isEmpty()) connection.database = database;
  if (qEnvironmentVariableIsSet("CONVERSOR_PASSWORD")) connection.password = qEnvironmentVariable("CONVERSOR_PASSWORD");
  checkCredentials(connection);
  return settings;
}

void Settings::checkCredentials(const db::ConnectionSettings& connection) {
  // Far above any real login or file name (a path holds at most 4,096
  // bytes here), well below what the connection block holds (some 64 KB,
  // past which the engine answers "Invalid clumplet buffer structure"); the
  // engine's refusal of a database name quotes it whole.
  constexpr qsizetype kMaxBytes = 4096;
  const std::pair<const char*, const QString*> texts[] = {{"Database", &connection.database},
                                                          {"User_Name", &connection.user},
                                                          {"Password", &connection.password},
                                                          {"RoleName", &connection.role}};
  for (const auto& [setting, text] : texts) {
    const qsizetype bytes = text->toUtf8().size();
    if (bytes > kMaxBytes)
      throw Error(Texts::tr("The setting %1 is too long: %2 bytes, at most %3")
                      .arg(QLatin1String(setting))
                      .arg(bytes)
                      .arg(kMaxBytes));
  }
}

QString Settings::choicesFile() const { return sourceFile.isEmpty() ? userSettingsFile() : sourceFile; }

void Settings::saveBuildChoice(const QString& file, const QString& routine, const QString& workbook) {
  if (file.isEmpty())
    throw Error(Texts::tr("No settings file to keep the choice in: the user's config folder is unknown"));
  const std::pair<QString, QString> choices[] = {{QStringLiteral("Routine"), routine},
                                                 {QStringLiteral("Workbook"), workbook}};
  QStringList written;
  for (const auto& [key, value] : choices) {
    const std::optional<QString> text = writtenValue(value);
    if (!text)
      throw Error(
          Texts::tr("Settings file %1: the %2 cannot be kept in it: it holds a line break or another control character")
              .arg(file, key));
    written << *text;
  }

  QString text;
  bool byteOrderMark = false;
  QString lineEnd = QStringLiteral("\n");
  if (QFileInfo::exists(file)) {
    QStringList ignored;
    static_cast<void>(readSettingsFile(file, ignored));  // refuses what is not a settings file
    QFile existing(file);
    if (!existing.open(QIODevice::ReadOnly))
      throw Error(Texts::tr("Settings file %1 cannot be read: %2").arg(file, existing.errorString()));
    QByteArray bytes = existing.readAll();
    byteOrderMark = bytes.startsWith("\xEF\xBB\xBF");
    if (byteOrderMark) bytes.remove(0, 3);
    if (bytes.contains("\r\n")) lineEnd = QStringLiteral("\r\n");
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    text = QString::fromUtf8(bytes);
  }
  QStringList lines = text.split(u'\n');
  if (lines.back().isEmpty()) lines.removeLast();  // the last line's break; written back below

  // The file was read as a settings file: every line is blank, a comment, a
  // [section] or key=value.
  bool inBuild = false;
  qsizetype lastBuildLine = -1;  // where a missing key goes
  bool found[std::size(choices)] = {};
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString trimmed = lines[i].trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#')) continue;
    if (trimmed.startsWith(u'[')) {
      inBuild = trimmed.mid(1, trimmed.indexOf(u']') - 1).trimmed().compare(kBuildSection, Qt::CaseInsensitive) == 0;
      if (inBuild) lastBuildLine = i;
      continue;
    }
    if (!inBuild) continue;
    lastBuildLine = i;
    const qsizetype equals = lines[i].indexOf(u'=');
    const QString key = lines[i].left(equals).trimmed();
    for (std::size_t k = 0; k < std::size(choices); ++k) {
      if (key.compare(choices[k].first, Qt::CaseInsensitive) != 0) continue;
      // Every line of the key: a repeated one would otherwise still count.
      const QStringView rest = QStringView(lines[i]).mid(equals + 1);
      qsizetype valueStart = 0;
      while (valueStart < rest.size() && isBlank(rest[valueStart])) ++valueStart;
      qsizetype commentFrom = commentStart(rest);
      if (commentFrom < rest.size())
        while (commentFrom > 0 && isBlank(rest[commentFrom - 1])) --commentFrom;
      lines[i] = lines[i].left(equals + 1) + rest.left(valueStart).toString() + written[k] + rest.mid(commentFrom).toString();
      found[k] = true;
    }
  }
  QStringList missing;
  for (std::size_t k = 0; k < std::size(choices); ++k)
    if (!found[k]) missing << choices[k].first + u'=' + written[k];
  if (!missing.isEmpty()) {
    if (lastBuildLine >= 0) {
      for (qsizetype k = 0; k < missing.size(); ++k) lines.insert(lastBuildLine + 1 + k, missing[k]);
    } else {
      if (!lines.isEmpty() && !lines.back().trimmed().isEmpty()) lines << QString();
      lines << QStringLiteral("[Build]") << missing;
    }
  }

  if (!QDir().mkpath(QFileInfo(file).absolutePath()))
    throw Error(Texts::tr("Settings file %1 cannot be written: its folder cannot be made").arg(file));
  QSaveFile out(file);
  QByteArray bytes = byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
  bytes += (lines.join(lineEnd) + lineEnd).toUtf8();
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
    throw Error(Texts::tr("Settings file %1 cannot be written: %2").arg(file, out.errorString()));
}

}  // namespace conversor
