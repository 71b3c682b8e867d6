// What keeps a run from harming what it reads or misleading its operator:
// a report never replaces an input, a report that cannot be written costs
// no run, rows past a routine's last row are said, and a run that lost its
// connection offers no row it did not commit.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "support/RunProgram.h"
#include "support/TestDatabase.h"

using namespace conversor;

namespace {

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

// A survey of RecadastramentoTabirana (code A, area B): one line per row
// from row 2, an empty line for an empty row.
QByteArray survey(const std::vector<std::pair<int, int>>& rows) {
  QByteArray bytes = "INSCRICAO;AREA\n";
  int at = 2;
  for (const auto& [row, area] : rows) {
    for (; at < row; ++at) bytes += '\n';
    bytes += QByteArray::number(row) + ';' + QByteArray::number(area) + '\n';
    ++at;
  }
  return bytes;
}

class RunSafetyTest : public test::DatabaseTest {
 protected:
  void SetUp() override {
    for (const char* table : {"IP_REL_AREAS", "IP_CAD_AREAS", "IP_CAD_IPTU", "IP_HIS_ALTERACOES"})
      database().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1StringView(table)));
  }
  QString file(const QString& name) const { return database().folder() + u'/' + name; }
  test::ProgramRun run(QStringList arguments, const QString& database = {}) {
    this->database().detach();  // one process at a time opens the file
    return test::runConversor(QStringList{u"run"_qs, u"RecadastramentoTabirana"_qs} + arguments +
                                  QStringList{u"--database"_qs, database.isEmpty() ? this->database().path() : database},
                              this->database().folder());
  }
  QString areas() { return database().value(u"select count(*) from IP_CAD_AREAS"_qs); }
};

// The workbook, the database and the settings file, however the report's
// name spells them, stay as they were, and the run does not start.
TEST_F(RunSafetyTest, AReportNamingAnInputOfTheRunIsRefusedBeforeItStarts) {
  const QString workbook = file(u"survey.csv"_qs);
  writeFile(workbook, survey({{2, 10}, {3, 20}}));
  ASSERT_TRUE(QDir(database().folder()).mkpath(u"sub"_qs));
  ASSERT_TRUE(QFile::link(workbook, file(u"link.csv"_qs)));
  database().detach();
  const QString databaseCopy = file(u"database.jsonl"_qs);
  ASSERT_TRUE(QFile::copy(database().path(), databaseCopy));
  const QString settings = file(u"settings.csv"_qs);
  writeFile(settings, "[Conexao]\nRunLog=0\n");
  // Hard links: one file under two names in one folder, which no path
  // comparison finds.
  for (const QString& input : {workbook, databaseCopy, settings})
    ASSERT_EQ(::link(QFile::encodeName(input).constData(), QFile::encodeName(input + u".hard.csv"_qs).constData()), 0);

  struct Case {
    const char* name;
    QStringList arguments;
    QString report;
    QString replaced;  // what the refusal names
    QString database;
  };
  const Case cases[] = {
      {"the workbook", {workbook}, workbook, u"the workbook"_qs, {}},
      {"a link to the workbook", {workbook}, file(u"link.csv"_qs), u"the workbook"_qs, {}},
      {"the workbook through ..", {u"survey.csv"_qs}, file(u"sub/../survey.csv"_qs), u"the workbook"_qs, {}},
      {"the database file", {workbook}, databaseCopy, u"the database"_qs, databaseCopy},
      {"the settings file", {workbook, u"--config"_qs, settings}, u"./settings.csv"_qs, u"the settings file"_qs, {}},
      {"a hard link to the workbook", {workbook}, workbook + u".hard.csv"_qs, u"the workbook"_qs, {}},
      {"a hard link to the database", {workbook}, databaseCopy + u".hard.csv"_qs, u"the database"_qs, databaseCopy},
      {"a hard link to the settings file", {workbook, u"--config"_qs, settings}, settings + u".hard.csv"_qs,
       u"the settings file"_qs, {}},
      // The database through a server of this machine, in the engine's
      // other forms of its name: refused before any connection is tried.
      {"the database through host/port:", {workbook}, databaseCopy, u"the database"_qs,
       u"127.0.0.1/1:"_qs + databaseCopy},
      {"the database through inet://", {workbook}, databaseCopy, u"the database"_qs,
       u"inet://127.0.0.1:1/"_qs + databaseCopy},
      {"the database through inet4://localhost", {workbook}, u"sub/../database.jsonl"_qs, u"the database"_qs,
       u"inet4://localhost:1/"_qs + databaseCopy},
  };
  for (const Case& c : cases) {
    const QByteArray before = fileBytes(c.replaced == u"the database"_qs ? databaseCopy
                                        : c.replaced == u"the workbook"_qs ? workbook
                                                                           : settings);
    const auto refused = run(c.arguments + QStringList{u"--report"_qs, c.report}, c.database);
    EXPECT_EQ(refused.exitCode, 2) << c.name;
    EXPECT_TRUE(refused.err.startsWith(u"The report %1 would replace %2 of this run ("_qs.arg(c.report, c.replaced)))
        << c.name << ": " << refused.err.toStdString();
    EXPECT_EQ(fileBytes(c.replaced == u"the database"_qs ? databaseCopy
                        : c.replaced == u"the workbook"_qs ? workbook
                                                           : settings),
              before)
        << c.name;
  }
  EXPECT_EQ(areas(), u"0"_qs) << "no run started";
  EXPECT_TRUE(database().rows(u"select 1 from rdb$relations where rdb$relation_name = 'CONVERSOR_EXECUCOES'"_qs).empty());

  // A report of another name is written, and the workbook is read as ever.
  const auto written = run({workbook, u"--report"_qs, file(u"report.csv"_qs), u"--no-run-log"_qs});
  EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
  EXPECT_TRUE(fileBytes(file(u"report.csv"_qs)).contains("\r\n3;000000003;created;"));
}

// The report and the failed rows, one file however it is named: refused
// before the run, which would otherwise write one over the other.
TEST_F(RunSafetyTest, TheReportAndTheFailedRowsMayNotBeOneFile) {
  const QString workbook = file(u"survey.csv"_qs);
  writeFile(workbook, survey({{2, 10}}));
  ASSERT_TRUE(QDir(database().folder()).mkpath(u"sub"_qs));
  const QString out = file(u"out.xlsx"_qs);
  ASSERT_TRUE(QFile::link(out, file(u"link.xlsx"_qs)));  // to a file not there yet
  struct Case {
    QString report;
    QString failedRows;
  };
  const Case cases[] = {{out, out}, {u"out.xlsx"_qs, u"sub/../out.xlsx"_qs}, {out, file(u"link.xlsx"_qs)}};
  for (const Case& c : cases) {
    const auto refused = run({workbook, u"--dry-run"_qs, u"--report"_qs, c.report, u"--failed-rows"_qs, c.failedRows});
    EXPECT_EQ(refused.exitCode, 2) << c.failedRows.toStdString();
    EXPECT_TRUE(refused.err.startsWith(u"The failed rows %1 would replace the report of this run (%2): name another "
                                       "file\n"_qs.arg(c.failedRows, c.report)))
        << refused.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
  }
  // Once the file is there, a hard link to it is the same file too.
  writeFile(out, "kept");
  ASSERT_EQ(::link(QFile::encodeName(out).constData(), QFile::encodeName(file(u"hard.xlsx"_qs)).constData()), 0);
  const auto refused = run({workbook, u"--report"_qs, out, u"--failed-rows"_qs, file(u"hard.xlsx"_qs)});
  EXPECT_EQ(refused.exitCode, 2) << refused.err.toStdString();
  EXPECT_EQ(fileBytes(out), "kept");
  EXPECT_EQ(areas(), u"0"_qs) << "no run started";
}

// Found before the run: nothing written, not even the run log.
TEST_F(RunSafetyTest, AReportThatCannotBeWrittenCostsNoRun) {
  const QString workbook = file(u"survey.csv"_qs);
  writeFile(workbook, survey({{2, 10}}));
  database().exec(u"insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT) values (1, '000000002')"_qs);
  ASSERT_TRUE(QDir(database().folder()).mkpath(u"sub.xlsx"_qs));
  struct Case {
    QString report;
    QString why;
  };
  const Case cases[] = {{file(u"missing/report.csv"_qs), u"its folder does not exist"_qs},
                        {file(u"sub.xlsx"_qs), u"it is a folder"_qs},
                        {u"/proc/self/report.jsonl"_qs, {}}};
  for (const Case& c : cases) {
    const auto refused = run({workbook, u"--report"_qs, c.report});
    EXPECT_EQ(refused.exitCode, 2) << c.report.toStdString();
    EXPECT_TRUE(refused.err.startsWith(u"Cannot write the report %1: %2"_qs.arg(c.report, c.why)))
        << refused.err.toStdString();
  }
  EXPECT_EQ(areas(), u"0"_qs);
  EXPECT_TRUE(database().rows(u"select 1 from rdb$relations where rdb$relation_name = 'CONVERSOR_EXECUCOES'"_qs).empty());
}

// A survey read up to row 9999 with three rows past it: said before the
// run, counted in the summary and the report; --last-row reads them.
TEST_F(RunSafetyTest, RowsPastTheRoutinesLastRowAreSaidCountedAndReadOnRequest) {
  const QString workbook = file(u"survey.csv"_qs);
  writeFile(workbook, survey({{2, 10}, {3, 20}, {9999, 30}, {10000, 40}, {10001, 50}, {10003, 60}}));
  const QString report = file(u"report.csv"_qs);
  const auto cut = run({workbook, u"--report"_qs, report, u"--no-run-log"_qs});
  EXPECT_EQ(cut.exitCode, 0) << cut.err.toStdString();
  const QStringList err = cut.err.split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(err.size(), 2) << cut.err.toStdString();
  EXPECT_EQ(err[0], u"3 non-empty rows lie past row 9999, the last this routine reads: they will not be read "
                    "(--last-row N reads up to row N)"_qs);
  EXPECT_TRUE(err[1].startsWith(u"9,998 rows: "_qs)) << err[1].toStdString();
  EXPECT_TRUE(err[1].endsWith(u"; 3 rows after row 9999 were not read"_qs)) << err[1].toStdString();
  const QByteArray bytes = fileBytes(report);
  EXPECT_TRUE(bytes.endsWith("\r\n9999;000009999;created;área 30 criada\r\n"
                             "10000;;not read;3 rows after row 9999 were not read\r\n"))
      << bytes.right(200).toStdString();

  const auto further = run({workbook, u"--report"_qs, report, u"--no-run-log"_qs, u"--last-row"_qs, u"10003"_qs});
  EXPECT_EQ(further.exitCode, 0) << further.err.toStdString();
  EXPECT_TRUE(further.err.startsWith(u"10,002 rows: "_qs)) << further.err.toStdString();
  EXPECT_FALSE(further.err.contains(u"not read"_qs)) << further.err.toStdString();
  EXPECT_TRUE(fileBytes(report).endsWith("\r\n10003;000010003;created;área 60 criada\r\n"));

  for (const char* wrong : {"1", "1048577"}) {
    const auto refused = run({workbook, u"--last-row"_qs, QString::fromLatin1(wrong)});
    EXPECT_EQ(refused.exitCode, 2) << wrong;
    EXPECT_TRUE(refused.err.startsWith(u"--last-row %1 is outside the rows a workbook can hold (2 to 1048576)"_qs.arg(
        QString::fromLatin1(wrong))))
        << refused.err.toStdString();
  }
}

// The run's attachment is ended from another one at row 21 (a trigger that
// reaches the database through a second attachment): the rows since the
// last commit are gone with it. The run names no cell and no row to go on
// from, but what the run log holds, which is what the database holds, and
// --resume, which then completes the survey.
TEST_F(RunSafetyTest, ALostConnectionOffersResumeAndNoRowThatWasNotCommitted) {
  std::vector<std::pair<int, int>> cells;
  for (int row = 2; row <= 41; ++row) cells.push_back({row, row + 40});
  const QString workbook = file(u"survey.csv"_qs);
  writeFile(workbook, survey(cells));
  for (int row = 2; row <= 41; ++row)
    database().exec(u"insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT) values (1, ?)"_qs,
                    {QStringLiteral("%1").arg(row, 9, 10, QChar(u'0'))});
  database().exec(QStringLiteral(
      "CREATE TRIGGER CUT_AT_ROW_21 FOR IP_CAD_AREAS AFTER INSERT AS BEGIN "
      "IF (NEW.COD_IPT_ARE = '000000021') THEN "
      "EXECUTE STATEMENT 'DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ' || CURRENT_CONNECTION "
      "ON EXTERNAL '%1' AS USER 'SYSDBA' PASSWORD 'x'; END")
                    .arg(database().path()));

  const QString report = file(u"report.csv"_qs);
  const auto lost = run({workbook, u"--report"_qs, report});
  EXPECT_EQ(lost.exitCode, 1);
  const QStringList err = lost.err.split(u'\n', Qt::SkipEmptyParts);
  const int kept = areas().toInt();
  ASSERT_LT(kept, 20) << "the rows since the last commit went with the connection";
  ASSERT_GE(err.size(), 5) << lost.err.toStdString();
  EXPECT_TRUE(err[1].contains(u"connection shutdown"_qs) && err[1].endsWith(u"(row 21 of %1)"_qs.arg(workbook)))
      << err[1].toStdString();
  EXPECT_EQ(err[2], u"The connection to the server was lost at row 21: the rows before it are not all committed."_qs)
      << lost.err.toStdString();
  const QString id = database().value(u"select max(ID) from CONVERSOR_EXECUCOES"_qs);
  EXPECT_EQ(err[3], kept == 0 ? u"The run log holds no row of run %1 as committed."_qs.arg(id)
                              : u"The run log holds row %1 as the last committed (run %2)."_qs.arg(kept + 1).arg(id));
  EXPECT_EQ(err[4], u"Go on with: conversor run RecadastramentoTabirana \"%1\" --resume (and the same database "
                    "options)"_qs.arg(workbook));
  EXPECT_FALSE(lost.err.contains(u"--from-row"_qs));
  EXPECT_FALSE(lost.err.contains(u"cell"_qs));
  EXPECT_TRUE(fileBytes(report).contains("\r\n21;000000021;failed;\"Execute statement error"))
      << "the report blames no cell";

  database().exec(u"DROP TRIGGER CUT_AT_ROW_21"_qs);
  const auto resumed = run({workbook, u"--resume"_qs});
  EXPECT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
  EXPECT_EQ(areas(), u"40"_qs) << "every row once";
}

}  // namespace

// The run log hashes the workbook before the readers see it: a named pipe
// must not be waited on or emptied there, nor a device read for ever. A
// name that is not UTF-8 is found byte for byte.
TEST_F(RunSafetyTest, AWorkbookThatIsNotARegularFileIsRefusedAndANameThatIsNotUtf8IsFound) {
  const QString fifo = file(u"pipe.csv"_qs);
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  for (const QString& workbook : {fifo, u"/dev/zero"_qs}) {
    const auto refused = run({workbook});
    EXPECT_EQ(refused.exitCode, 1) << workbook.toStdString();
    EXPECT_TRUE(refused.err.contains(u"not a regular file"_qs)) << refused.err.toStdString();
  }

  database().exec(u"insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT) values (1, '000000002')"_qs);
  const QByteArray latin1Name = QFile::encodeName(database().folder()) + "/caf\xe9.csv";
  {
    const int fd = ::open(latin1Name.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const QByteArray bytes = survey({{2, 10}});
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
  }
  database().detach();
  QProcess shell;
  shell.setWorkingDirectory(database().folder());
  // Through a shell: QProcess would turn the name's bytes into UTF-8.
  shell.start(u"/bin/sh"_qs, {u"-c"_qs, u"exec \"$0\" run RecadastramentoTabirana \"$(printf 'caf\\351.csv')\" "
                                        u"--no-run-log --database \"$1\""_qs,
                              QStringLiteral(CONVERSOR_BINARY), database().path()});
  ASSERT_TRUE(shell.waitForFinished(300000));
  EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
  EXPECT_EQ(areas(), u"1"_qs);
}
