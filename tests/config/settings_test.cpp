/*
 * Checks how Settings::load builds one set of values from the shipped ones, a settings file and
 * the environment, and which input it refuses. The file is the one named by the caller or by
 * CONVERSOR_CONFIG, else one found in the default places, the user's config folder last.
 * CONVERSOR_DATABASE and CONVERSOR_PASSWORD then override what it holds. Tests write small files
 * into a temporary folder, load them and compare fields, warnings or the exact text of the Error.
 * The environment is shared by the whole process, so the fixture clears it before and after each
 * test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "util/Error.h"
#include "config/Settings.h"

using namespace conversor;

namespace {

// Settings read the environment; each test states what it needs of it.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"CONVERSOR_CONFIG", "CONVERSOR_DATABASE", "CONVERSOR_PASSWORD"}) qunsetenv(name);
    // Points the user's config folder at the empty temporary one, so a conversor.ini the developer
    // really uses is not picked up.
    qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
  }
  void TearDown() override {
    // Runs even after a failed ASSERT, so a variable set by one test cannot reach the next.
    for (const char* name : {"CONVERSOR_CONFIG", "CONVERSOR_DATABASE", "CONVERSOR_PASSWORD", "XDG_CONFIG_HOME"})
      qunsetenv(name);
  }
  // Opening for writing truncates, so loops can write the same name again and load just the new
  // content.
  QString writeIni(const QString& name, const QByteArray& content) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(SettingsTest, ShippedValuesWhenNoFileIsFound) {
  const Settings s = Settings::load();
  EXPECT_TRUE(s.sourceFile.isEmpty() || !s.sourceFile.startsWith(dir_.path()));
  // The working folder is searched too, and a file there would replace the shipped values compared
  // below.
  if (!s.sourceFile.isEmpty()) GTEST_SKIP() << "a conversor.ini in the working folder";
  EXPECT_EQ(s.connection.database, u"localhost/3050:C:/QUENDARA/BANCOS/ZETRA7/SGB_DADOS/ZETRADADOS.FDB"_qs);
  EXPECT_EQ(s.connection.user, u"ZETUSR"_qs);
  EXPECT_EQ(s.connection.password, u""_qs);  // the programs hold no password
  EXPECT_EQ(s.connection.role, u"RoleName"_qs);
  EXPECT_EQ(s.connection.charset, u"UTF8"_qs);
  EXPECT_EQ(s.connection.dialect, 3);
  EXPECT_EQ(s.serverCharSet, u"WIN1252"_qs);
  EXPECT_EQ(s.routine, u"IncluiCPFCNPJCorvelo1"_qs);
  EXPECT_EQ(s.workbook, u"C:\\PC\\Lumeco1.xls"_qs);
  EXPECT_EQ(s.decimalSeparator, u',');
  EXPECT_TRUE(s.runLog);
  EXPECT_FALSE(s.recomputeStatistics);
}

TEST_F(SettingsTest, FileThenEnvironmentOverride) {
  // [Conexao] comes twice and its parts add up: Database is from the first, RunLog from the
  // second. RoleName= with nothing after it is a value too, and empties the shipped role instead
  // of leaving it.
  const QString ini = writeIni(u"my.ini"_qs,
                               "[Conexao]\nDatabase=/data/town.fdb\nUser_Name=CONV\nPassword=s3cret\nRoleName=\n"
                               "[Build]\nRoutine=RecadastramentoTabirana\nWorkbook=/data/survey.xlsx\n"
                               "DecimalSeparator=.\n[Conexao]\nRunLog=0\nRecomputeStatistics=1\n");
  Settings s = Settings::load(ini);
  EXPECT_FALSE(s.runLog);
  EXPECT_TRUE(s.recomputeStatistics);
  EXPECT_EQ(s.sourceFile, ini);
  EXPECT_EQ(s.connection.database, u"/data/town.fdb"_qs);
  EXPECT_EQ(s.connection.user, u"CONV"_qs);
  EXPECT_EQ(s.connection.password, u"s3cret"_qs);
  EXPECT_EQ(s.connection.role, u""_qs);
  EXPECT_EQ(s.routine, u"RecadastramentoTabirana"_qs);
  EXPECT_EQ(s.workbook, u"/data/survey.xlsx"_qs);
  EXPECT_EQ(s.decimalSeparator, u'.');

  // Now load gets no path and must find the file through the environment. The database and
  // password variables win over the file's, while sourceFile still names the file.
  qputenv("CONVERSOR_CONFIG", ini.toUtf8());
  qputenv("CONVERSOR_DATABASE", "srv/3051:/x.fdb");
  qputenv("CONVERSOR_PASSWORD", "other");
  s = Settings::load();
  EXPECT_EQ(s.sourceFile, ini);
  EXPECT_EQ(s.connection.database, u"srv/3051:/x.fdb"_qs);
  EXPECT_EQ(s.connection.password, u"other"_qs);
}

TEST_F(SettingsTest, BadFilesAreErrors) {
  EXPECT_THROW(Settings::load(dir_.filePath(u"missing.ini"_qs)), Error);
  qputenv("CONVERSOR_CONFIG", dir_.filePath(u"missing.ini"_qs).toUtf8());
  // A file that was asked for by name must exist. Falling back to the shipped values is for when
  // none was named, as otherwise a mistyped path would go unnoticed.
  EXPECT_THROW(Settings::load(), Error);
  qunsetenv("CONVERSOR_CONFIG");
  // From here each file holds one bad value: a separator of two characters, a dialect out of
  // range, then words where the switches are written 0 or 1.
  EXPECT_THROW(Settings::load(writeIni(u"sep.ini"_qs, "[Build]\nDecimalSeparator=ab\n")), Error);
  EXPECT_THROW(Settings::load(writeIni(u"dialect.ini"_qs, "[Conexao]\nSQLDialect=7\n")), Error);
  EXPECT_THROW(Settings::load(writeIni(u"log.ini"_qs, "[Conexao]\nRunLog=no\n")), Error);
  EXPECT_THROW(Settings::load(writeIni(u"stats.ini"_qs, "[Conexao]\nRecomputeStatistics=yes\n")), Error);
  // A settings error never shows the password.
  try {
    // The bad dialect makes the load fail after a password line, so the message has a password at
    // hand that it must not repeat.
    Settings::load(writeIni(u"pw.ini"_qs, "[Conexao]\nPassword=hunter2\nSQLDialect=x\n"));
    FAIL();
  } catch (const Error& e) {
    EXPECT_FALSE(e.message().contains(u"hunter2"_qs));
  }
}

// A folder, a pipe or a device given as the settings file is named for
// what it is (a pipe would otherwise be waited on for ever).
TEST_F(SettingsTest, WhatIsThereButIsNoFileIsNamedForWhatItIs) {
  const QString fifo = dir_.filePath(u"pipe.ini"_qs);
  // Nothing ever opens this pipe for writing, so a plain open for reading would block; load has to
  // look at the kind of file first.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const struct {
    QString path;
    QString said;
  } cases[] = {{dir_.path(), u"is a folder, not a file"_qs},
               {fifo, u"is not a regular file (a device, a pipe or a socket)"_qs},
               {u"/dev/zero"_qs, u"is not a regular file (a device, a pipe or a socket)"_qs},
               {dir_.filePath(u"missing.ini"_qs), u"does not exist"_qs}};
  for (const auto& c : cases) {
    try {
      Settings::load(c.path);
      ADD_FAILURE() << c.path.toStdString();
    } catch (const Error& e) {
      // Both texts go in with a single arg call, so a % sign in the path could not be taken for a
      // place marker.
      EXPECT_EQ(e.message(), u"Settings file %1 (--config) %2"_qs.arg(c.path, c.said));
    }
  }
}

// A database name, user, role or password longer than the engine's
// connection block takes, or than a file name, is refused naming the
// setting, and never showing the value.
TEST_F(SettingsTest, ACredentialTooLongForTheEngineIsRefusedNamingTheSetting) {
  // 921600 bytes, for the environment. The files below hold 900000 instead, which keeps them under
  // the 1 MiB limit on a settings file, so that it is the length of the value that is refused and
  // not the size of the file.
  const QByteArray big(900 * 1024, 'k');
  for (const char* key : {"Database", "User_Name", "Password", "RoleName"}) {
    const QString path = writeIni(u"long.ini"_qs, "[Conexao]\n" + QByteArray(key) + "=" + QByteArray(900 * 1000, 'k') + "\n");
    try {
      Settings::load(path);
      ADD_FAILURE() << key;
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), u"The setting %1 is too long: 900000 bytes, at most 4096"_qs.arg(QLatin1String(key)));
    }
  }
  qputenv("CONVERSOR_PASSWORD", big);
  EXPECT_THROW(Settings::load(), Error);
  // Cleared so that the next load can fail on the database name alone.
  qunsetenv("CONVERSOR_PASSWORD");
  qputenv("CONVERSOR_DATABASE", big);
  EXPECT_THROW(Settings::load(), Error);
  // One slash and 4095 letters make 4096 bytes, the longest value accepted.
  qputenv("CONVERSOR_DATABASE", "/" + QByteArray(4095, 'd'));
  EXPECT_EQ(Settings::load().connection.database.size(), 4096);
  qunsetenv("CONVERSOR_DATABASE");
  qputenv("CONVERSOR_PASSWORD", QByteArray(4096, 'k'));
  EXPECT_EQ(Settings::load().connection.password.size(), 4096);
  // Settings that do not come through load can be checked directly; 5000 characters are over the
  // 4096 limit.
  db::ConnectionSettings fromOptions;
  fromOptions.role = QString(5000, u'r');
  EXPECT_THROW(Settings::checkCredentials(fromOptions), Error);
}

// Loads the example file from the source tree, whose folder comes in as a macro at build time. Its
// values must match those of ShippedValuesWhenNoFileIsFound apart from the password, which is
// empty there. Change a shipped value and both tests and the example have to follow.
TEST_F(SettingsTest, ShippedExampleHoldsEveryShippedValue) {
  const QString example = QStringLiteral(CONVERSOR_SOURCE_DIR "/conversor.example.ini");
  const Settings s = Settings::load(example);
  EXPECT_EQ(s.sourceFile, example);
  EXPECT_EQ(s.connection.database, u"localhost/3050:C:/QUENDARA/BANCOS/ZETRA7/SGB_DADOS/ZETRADADOS.FDB"_qs);
  EXPECT_EQ(s.connection.user, u"ZETUSR"_qs);
  EXPECT_EQ(s.connection.password, u"plomek"_qs);
  EXPECT_EQ(s.connection.role, u"RoleName"_qs);
  EXPECT_EQ(s.connection.dialect, 3);
  EXPECT_EQ(s.serverCharSet, u"WIN1252"_qs);
  EXPECT_EQ(s.routine, u"IncluiCPFCNPJCorvelo1"_qs);
  EXPECT_EQ(s.workbook, u"C:\\PC\\Lumeco1.xls"_qs);
  EXPECT_EQ(s.decimalSeparator, u',');
  EXPECT_TRUE(s.runLog);
  // Unknown or repeated keys would give warnings, so none here means the example has no misspelt
  // key.
  EXPECT_TRUE(s.warnings.isEmpty()) << s.warnings.join(u'\n').toStdString();
}

// Values as a Windows user writes them by hand: backslashes and commas are
// themselves, a ';' after a blank starts a comment, quotes keep what is inside.
TEST_F(SettingsTest, ValuesAreTheTextAsWritten) {
  // A ';' counts as a comment mark after a blank, not right after '=' or inside a word, so "a;b"
  // and ";a" stay whole. Quotes are taken off if they close and nothing but a comment follows: an
  // unclosed one stays in the value and no longer shields the ';', and "a" followed by b keeps its
  // quotes. The key ends at the first '=', so p=q is a whole value.
  const struct {
    const char* line;
    const char* password;
  } cases[] = {
      {"Password=C:\\PC\\x,y", "C:\\PC\\x,y"},
      {"Password=a;b", "a;b"},
      {"Password=;a", ";a"},
      {"Password =  s3cret  ; the login's", "s3cret"},
      {"Password=\ts3cret\t;x", "s3cret"},
      {"Password=\" a ;b \"  ; kept inside quotes", " a ;b "},
      {"Password=\"unclosed ;x", "\"unclosed"},
      {"Password=\"a\" b", "\"a\" b"},
      {"Password=", ""},
      {"Password=  ; only a comment", ""},
      {"Password=p=q", "p=q"},
      {"Password=senha çãé", "senha çãé"},
  };
  for (const auto& c : cases) {
    const Settings s = Settings::load(writeIni(u"v.ini"_qs, QByteArray("[Conexao]\n") + c.line + "\n"));
    EXPECT_EQ(s.connection.password.toStdString(), c.password) << c.line;
  }
  // A lone comma is an ordinary value; a reader that splits values into lists at commas would lose
  // it.
  const Settings s = Settings::load(writeIni(u"sep.ini"_qs, "[Build]\nDecimalSeparator=,\n"));
  EXPECT_EQ(s.decimalSeparator, u',');
}

TEST_F(SettingsTest, LineEndsByteOrderMarkAndCaseDoNotMatter) {
  // The same two settings with LF, with CRLF, with CR alone and no final line end, after a byte
  // order mark, and with other case and blanks, even inside the brackets. Each must load alike and
  // without a warning.
  for (const QByteArray& content : {
           QByteArray("[Conexao]\nUser_Name=CONV\n[Build]\nRoutine=R\n"),
           QByteArray("[Conexao]\r\nUser_Name=CONV\r\n[Build]\r\nRoutine=R\r\n"),
           QByteArray("[Conexao]\rUser_Name=CONV\r[Build]\rRoutine=R"),
           QByteArray("\xEF\xBB\xBF[Conexao]\nUser_Name=CONV\n[Build]\nRoutine=R\n"),
           QByteArray("  [ conexao ]  ; the login\n  user_name = CONV\n[BUILD]\nROUTINE=R\n"),
       }) {
    const Settings s = Settings::load(writeIni(u"l.ini"_qs, content));
    EXPECT_EQ(s.connection.user.toStdString(), "CONV") << content.toStdString();
    EXPECT_EQ(s.routine.toStdString(), "R") << content.toStdString();
    EXPECT_TRUE(s.warnings.isEmpty()) << content.toStdString();
  }
}

TEST_F(SettingsTest, WhatIsNotASettingsFileIsRefusedNamingTheLine) {
  QByteArray random(300, '\0');
  // 151 is odd, so the first 256 steps give every byte value once. The first bytes are 7 and 158:
  // a control character, then a byte that cannot start a UTF-8 character. The expected message
  // shows that bad UTF-8 is reported ahead of the control character on the same line.
  for (int i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 151 + 7) % 256);
  const struct {
    QByteArray content;
    const char* message;  // after "Settings file <path>"
  } cases[] = {
      {random, ": line 1 is not UTF-8 text (save the file as UTF-8)"},
      {QByteArray("[Conexao]\nDatabase=x\0y\n", 23), " is not a text file: line 2 holds a control character"},
      {"[Conexao]\nPassword=hunter2\nhunter2\n",
       ": line 3 is not a setting: it is neither key=value, a [section] nor a comment (; or #)"},
      {"[Build]\nWorkbook=C:\\PC\\Lume\xE7o.xls\n", ": line 2 is not UTF-8 text (save the file as UTF-8)"},
      {"[Build]\nWorkbook=caf\xC3\n", ": line 2 is not UTF-8 text (save the file as UTF-8)"},
      {"[Build]\nWorkbook=\xC0\xAF\n", ": line 2 is not UTF-8 text (save the file as UTF-8)"},
      {"\x89PNG\r\n\x1A\n", ": line 1 is not UTF-8 text (save the file as UTF-8)"},
      {"[Conexao\n", ": line 1 is not a setting: it is neither key=value, a [section] nor a comment (; or #)"},
      {"[Build] Routine=R\n", ": line 1 is not a setting: it is neither key=value, a [section] nor a comment (; or #)"},
      {"\r\n\r\n=value\r\n", ": line 3 is not a setting: it is neither key=value, a [section] nor a comment (; or #)"},
      {"a\x01=b\n", " is not a text file: line 1 holds a control character"},
      {QByteArray(1024 * 1024 + 1, ';'), " is not a settings file: it is larger than 1 MiB"},
  };
  for (const auto& c : cases) {
    const QString path = writeIni(u"bad%2.ini"_qs, c.content);  // a % in the name is itself
    try {
      Settings::load(path);
      ADD_FAILURE() << c.message;
    } catch (const Error& e) {
      EXPECT_EQ(e.message().toStdString(), "Settings file " + path.toStdString() + c.message);
    }
  }
  // Nothing at all, comments only and keys before any section are a settings file.
  for (const QByteArray& content : {QByteArray(), QByteArray("; nothing yet\n# nor here\n\n"), QByteArray("Key=1\n")})
    EXPECT_NO_THROW(Settings::load(writeIni(u"ok.ini"_qs, content))) << content.toStdString();
}

TEST_F(SettingsTest, UnknownAndRepeatedKeysOfOurSectionsAreWarnings) {
  const QString path = writeIni(u"w%4.ini"_qs,
                                "[Conexao]\nDatabase=a\nPasword=x\n[Build]\nroutine=R\nRotina=S\n"
                                "[Outra]\nAnything=1\n[Conexao]\nDATABASE=b\n");
  const Settings s = Settings::load(path);
  EXPECT_EQ(s.connection.database, u"b"_qs);
  // The misspelt key sets nothing, so the shipped empty password stands.
  EXPECT_EQ(s.connection.password, u""_qs);
  EXPECT_EQ(s.routine, u"R"_qs);
  const QString prefix = u"Settings file "_qs + path;
  EXPECT_EQ(s.warnings.join(u'\n').toStdString(),
            QStringList({
                            prefix + u": unknown key Pasword in [Conexao] (line 3), ignored"_qs,
                            prefix + u": unknown key Rotina in [Build] (line 6), ignored"_qs,
                            prefix + u": Database in [Conexao] is given on lines 2 and 10; line 10 counts"_qs,
                        })
                .join(u'\n')
                .toStdString());
}

TEST_F(SettingsTest, UserConfigFolderIsTheLastPlaceLooked) {
  // QFile does not create missing folders, so the subfolder must exist before writeIni.
  QDir(dir_.path()).mkpath(u"conversor"_qs);
  writeIni(u"conversor/conversor.ini"_qs, "[Build]\nRoutine=FromUserFolder\n");
  const Settings s = Settings::load();
  // A conversor.ini in the working folder is taken before the user's, so this test could not reach
  // the place it checks.
  if (s.sourceFile.endsWith(u"/conversor.ini"_qs) && !s.sourceFile.startsWith(dir_.path()))
    GTEST_SKIP() << "a conversor.ini in the working folder";
  EXPECT_EQ(s.routine, u"FromUserFolder"_qs);
}

}  // namespace
