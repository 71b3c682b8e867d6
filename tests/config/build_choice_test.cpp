/*
 * Checks how Settings::saveBuildChoice writes a routine and a workbook into the [Build] section of
 * a settings file without disturbing the rest. Tests write a file, save a choice into it, then
 * either load it again with Settings::load or compare its raw bytes. The first way proves that the
 * values survive, the second that comments, line ends and other sections do. The fixture keeps the
 * files in a temporary folder, which is also the user's config folder for the test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "config/Settings.h"
#include "util/Error.h"

using namespace conversor;

namespace {

class BuildChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These variables override or choose the settings file, so one left in the developer's shell
    // would change what load returns; CONVERSOR_PASSWORD, for instance, would hide the password
    // read back from the file.
    for (const char* name : {"CONVERSOR_CONFIG", "CONVERSOR_DATABASE", "CONVERSOR_PASSWORD"}) qunsetenv(name);
    qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
  }
  void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }

  // Returns the full path of the file written. EXPECT is used since ASSERT cannot stand in a
  // function that returns a value. The content is on disk on return, as the QFile closes when it
  // goes out of scope.
  QString write(const QString& name, const QByteArray& content) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
  }
  // Opened without the Text flag, so carriage returns and the byte order mark come back as they
  // are stored.
  static QByteArray read(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
  }
  QTemporaryDir dir_;
};

// Whatever a path holds, the settings read back what was kept.
TEST_F(BuildChoiceTest, ValuesReadBackAsTheyWere) {
  // Some of these cannot be written bare: outer blanks would be trimmed, " ;" would start a
  // comment, and a value already in quotes would lose them.
  const QString values[] = {
      u"/home/ana/Lumeco1.xls"_qs,
      u"C:\\PC\\São Paulo, 2017.xls"_qs,
      u"/dados/planilha ;versão 2.xlsx"_qs,  // a comment mark, but inside the value
      u"  /dados/com brancos.xls  "_qs,
      u"\"entre aspas\""_qs,
      u"a\" ;b"_qs,  // neither as it is nor in quotes would this read back
      u""_qs,
  };
  // Written once and saved into again for each value, so every save also has to replace what the
  // one before it wrote.
  const QString path = write(u"c.ini"_qs, "[Conexao]\nPassword=s3cret ; kept\n[Build]\nRoutine=Old\n");
  for (const QString& value : values) {
    SCOPED_TRACE(value.toStdString());
    try {
      Settings::saveBuildChoice(path, u"RecadastramentoTabirana"_qs, value);
    } catch (const Error& error) {
      // Only the one value no line can hold may be refused.
      EXPECT_EQ(value, u"a\" ;b"_qs) << error.message().toStdString();
      // A refused value leaves nothing new to read back.
      continue;
    }
    const Settings s = Settings::load(path);
    EXPECT_EQ(s.workbook, value);
    EXPECT_EQ(s.routine, u"RecadastramentoTabirana"_qs);
    EXPECT_EQ(s.connection.password, u"s3cret"_qs);
  }
}

TEST_F(BuildChoiceTest, EveryOtherLineStaysAsWritten) {
  const QString path = write(u"c.ini"_qs,
                             "\xEF\xBB\xBF; conversion of Corvelo\r\n"
                             "[Conexao]\r\n"
                             "Database=/dados/ZETRA.FDB\r\n"
                             "Password=s3cret   ; never shown\r\n"
                             "\r\n"
                             "[build]\r\n"
                             "  routine = IncluiCPFCNPJCorvelo1   ; the build's\r\n"
                             "Workbook=/a.xls\r\n"
                             "DecimalSeparator=,\r\n"
                             "Workbook=/b.xls\r\n"
                             "[Outra]\r\n"
                             "Routine=not ours\r\n");
  // The section is found although it is written [build], and the new routine keeps the key's
  // indent, spacing and comment. Both Workbook lines change, because the last of a repeated key
  // counts when loading. Routine under [Outra] belongs to another section and stays.
  Settings::saveBuildChoice(path, u"Tremossa"_qs, u"/dados/zonas.xlsx"_qs);
  EXPECT_EQ(read(path).toStdString(),
            "\xEF\xBB\xBF; conversion of Corvelo\r\n"
            "[Conexao]\r\n"
            "Database=/dados/ZETRA.FDB\r\n"
            "Password=s3cret   ; never shown\r\n"
            "\r\n"
            "[build]\r\n"
            "  routine = Tremossa   ; the build's\r\n"
            "Workbook=/dados/zonas.xlsx\r\n"
            "DecimalSeparator=,\r\n"
            "Workbook=/dados/zonas.xlsx\r\n"
            "[Outra]\r\n"
            "Routine=not ours\r\n");
}

TEST_F(BuildChoiceTest, MissingKeysSectionOrFileAreAdded) {
  // A key that is missing goes at the end of [Build], before the next section.
  const QString noWorkbook = write(u"a.ini"_qs, "[Build]\nRoutine=X\n\n[Conexao]\nDatabase=/d.fdb\n");
  // Routine is replaced where it stands; Workbook goes right after it, ahead of the blank line
  // that sets off [Conexao].
  Settings::saveBuildChoice(noWorkbook, u"cnae"_qs, u"/c.xls"_qs);
  EXPECT_EQ(read(noWorkbook).toStdString(), "[Build]\nRoutine=cnae\nWorkbook=/c.xls\n\n[Conexao]\nDatabase=/d.fdb\n");

  // The last line has no line end. One must be added first, or the new text would run on from the
  // database name.
  const QString noBuild = write(u"b.ini"_qs, "[Conexao]\nDatabase=/d.fdb");
  Settings::saveBuildChoice(noBuild, u"cnae"_qs, u"/c.xls"_qs);
  EXPECT_EQ(read(noBuild).toStdString(), "[Conexao]\nDatabase=/d.fdb\n\n[Build]\nRoutine=cnae\nWorkbook=/c.xls\n");

  // No settings file at all: the user's own is made, and found next time.
  const Settings none = Settings::load();
  // A file in the working folder would be found first, and the save below would then go into it.
  if (!none.sourceFile.isEmpty()) GTEST_SKIP() << "a conversor.ini in the working folder";
  EXPECT_EQ(none.choicesFile(), dir_.filePath(u"conversor/conversor.ini"_qs));
  // The conversor folder does not exist yet in the temporary folder, so the save has to make it as
  // well as the file.
  Settings::saveBuildChoice(none.choicesFile(), u"Email"_qs, u"/contatos.xls"_qs);
  EXPECT_EQ(read(none.choicesFile()).toStdString(), "[Build]\nRoutine=Email\nWorkbook=/contatos.xls\n");
  const Settings again = Settings::load();
  EXPECT_EQ(again.routine, u"Email"_qs);
  EXPECT_EQ(again.workbook, u"/contatos.xls"_qs);
}

// A file that holds a password is replaced by one no more readable than it was.
TEST_F(BuildChoiceTest, PermissionsAreKept) {
  const QString path = write(u"c.ini"_qs, "[Conexao]\nPassword=s3cret\n");
  const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  ASSERT_TRUE(QFile::setPermissions(path, ownerOnly));
  Settings::saveBuildChoice(path, u"cnae"_qs, u"/c.xls"_qs);
  // On Unix, Qt also reports the current user's rights as ReadUser and WriteUser, so these are
  // masked out before comparing with the owner's.
  EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), ownerOnly);
}

TEST_F(BuildChoiceTest, RefusalsLeaveTheFileAsItWas) {
  const QByteArray notSettings = "this is a letter, not settings\n";
  const QString letter = write(u"letter.ini"_qs, notSettings);
  EXPECT_THROW(Settings::saveBuildChoice(letter, u"cnae"_qs, u"/c.xls"_qs), Error);
  EXPECT_EQ(read(letter), notSettings);

  const QByteArray settings = "[Build]\nRoutine=X\n";
  const QString path = write(u"c.ini"_qs, settings);
  // Written as it is, the line break would end the Workbook line and add a [Conexao] section with
  // another Database.
  EXPECT_THROW(Settings::saveBuildChoice(path, u"cnae"_qs, u"/c.xls\n[Conexao]\nDatabase=/other.fdb"_qs), Error);
  EXPECT_EQ(read(path), settings);
}

}  // namespace
