/*
 * Checks where Settings::load takes its values from: the shipped ones, a file named by the caller
 * or by CONVERSOR_CONFIG, and a conversor.ini under the user's configuration folder, with
 * environment variables replacing single values. The fixture clears those variables and points
 * XDG_CONFIG_HOME at a fresh temporary folder before load() runs. The working folder stays outside
 * its control, so the tests that a conversor.ini there would upset skip themselves.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "util/Error.h"
#include "util/Settings.h"

using namespace conversor;

namespace {

// Settings read the environment; each test states what it needs of it.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These variables belong to the whole process, so one set in the shell or by an earlier test
    // would change what load() returns.
    for (const char* name : {"CONVERSOR_CONFIG", "CONVERSOR_DATABASE", "CONVERSOR_PASSWORD"}) qunsetenv(name);
    qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
  }
  void TearDown() override {
    for (const char* name : {"CONVERSOR_CONFIG", "CONVERSOR_DATABASE", "CONVERSOR_PASSWORD", "XDG_CONFIG_HOME"})
      qunsetenv(name);
  }
  // The folder part of `name` must exist already, since QFile creates no folders. The file is
  // closed, and so flushed, by the time the caller has the path.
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
  if (!s.sourceFile.isEmpty()) GTEST_SKIP() << "a conversor.ini in the working folder";
  EXPECT_EQ(s.connection.database, u"localhost/3050:C:/QUENDARA/BANCOS/ZETRA7/SGB_DADOS/ZETRADADOS.FDB"_qs);
  EXPECT_EQ(s.connection.user, u"ZETUSR"_qs);
  EXPECT_EQ(s.connection.role, u"RoleName"_qs);
  EXPECT_EQ(s.connection.charset, u"UTF8"_qs);
  EXPECT_EQ(s.connection.dialect, 3);
  EXPECT_EQ(s.serverCharSet, u"WIN1252"_qs);
  EXPECT_EQ(s.routine, u"IncluiCPFCNPJCorvelo1"_qs);
  EXPECT_EQ(s.workbook, u"C:\\PC\\Lumeco1.xls"_qs);
  EXPECT_EQ(s.decimalSeparator, u',');
}

TEST_F(SettingsTest, FileThenEnvironmentOverride) {
  const QString ini = writeIni(u"my.ini"_qs,
                               "[Conexao]\nDatabase=/data/town.fdb\nUser_Name=CONV\nPassword=s3cret\nRoleName=\n"
                               "[Build]\nRoutine=RecadastramentoTabirana\nWorkbook=/data/survey.xlsx\n"
                               "DecimalSeparator=.\n");
  Settings s = Settings::load(ini);
  EXPECT_EQ(s.sourceFile, ini);
  EXPECT_EQ(s.connection.database, u"/data/town.fdb"_qs);
  EXPECT_EQ(s.connection.user, u"CONV"_qs);
  EXPECT_EQ(s.connection.password, u"s3cret"_qs);
  // An empty value in the file counts as given: it replaces the shipped role rather than falling
  // back to it.
  EXPECT_EQ(s.connection.role, u""_qs);
  EXPECT_EQ(s.routine, u"RecadastramentoTabirana"_qs);
  EXPECT_EQ(s.workbook, u"/data/survey.xlsx"_qs);
  EXPECT_EQ(s.decimalSeparator, u'.');

  // The same file now arrives through CONVERSOR_CONFIG, and the other two variables win over its
  // Database and Password.
  qputenv("CONVERSOR_CONFIG", ini.toUtf8());
  qputenv("CONVERSOR_DATABASE", "srv/3051:/x.fdb");
  qputenv("CONVERSOR_PASSWORD", "other");
  s = Settings::load();
  EXPECT_EQ(s.sourceFile, ini);
  EXPECT_EQ(s.connection.database, u"srv/3051:/x.fdb"_qs);
  EXPECT_EQ(s.connection.password, u"other"_qs);
}

TEST_F(SettingsTest, BadFilesAreErrors) {
  // Finding no file in the usual places is fine, but a file asked for by name must exist.
  EXPECT_THROW(Settings::load(dir_.filePath(u"missing.ini"_qs)), Error);
  qputenv("CONVERSOR_CONFIG", dir_.filePath(u"missing.ini"_qs).toUtf8());
  EXPECT_THROW(Settings::load(), Error);
  qunsetenv("CONVERSOR_CONFIG");
  EXPECT_THROW(Settings::load(writeIni(u"sep.ini"_qs, "[Build]\nDecimalSeparator=ab\n")), Error);
  EXPECT_THROW(Settings::load(writeIni(u"dialect.ini"_qs, "[Conexao]\nSQLDialect=7\n")), Error);
  // A settings error never shows the password.
  try {
    // The dialect that is no number makes the load fail on a file that also holds a password.
    Settings::load(writeIni(u"pw.ini"_qs, "[Conexao]\nPassword=hunter2\nSQLDialect=x\n"));
    FAIL();
  } catch (const Error& e) {
    EXPECT_FALSE(e.message().contains(u"hunter2"_qs));
  }
}

TEST_F(SettingsTest, UserConfigFolderIsTheLastPlaceLooked) {
  QDir(dir_.path()).mkpath(u"conversor"_qs);
  writeIni(u"conversor/conversor.ini"_qs, "[Build]\nRoutine=FromUserFolder\n");
  const Settings s = Settings::load();
  if (s.sourceFile.endsWith(u"/conversor.ini"_qs) && !s.sourceFile.startsWith(dir_.path()))
    GTEST_SKIP() << "a conversor.ini in the working folder";
  EXPECT_EQ(s.routine, u"FromUserFolder"_qs);
}

}  // namespace
