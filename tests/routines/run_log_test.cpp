// The run log: going on after a killed run, where a run starts, the lock that
// keeps one run of a routine at a time, and a database kept without the log.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <atomic>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include "db/Catalogue.h"
#include "routines/RunLog.h"
#include "support/RecordingFrontEnd.h"
#include "support/RunProgram.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"

using namespace conversor;
using conversor::test::RecordingFrontEnd;

namespace {

const QString kReconciliation = QStringLiteral("RecadastramentoTabirana");
const QString kAccumulation = QStringLiteral("RecadastramentoBosquela");

// Properties 1..count (codes of 9 digits), each with one built area of 50.
QString seedProperties(int first, int last) {
  return QStringLiteral(
             "EXECUTE BLOCK AS DECLARE I INTEGER = %1; BEGIN WHILE (I <= %2) DO BEGIN "
             "INSERT INTO IP_CAD_IPTU (COD_EMP_IPT, COD_IPT, TOTAREAS_EDIF_IPT) VALUES (1, LPAD(:I, 9, '0'), 50); "
             "INSERT INTO IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE, MEDIDA_ARE, "
             "AUTAREAE_ARE) VALUES (1, GEN_ID(GEN_AREAS, 1), 'E', LPAD(:I, 9, '0'), '00001', 50, 50); "
             "I = I + 1; END END")
      .arg(first)
      .arg(last);
}

// Properties first..last each with a small built area in the lowest zone
// and a larger one: the accumulating routines move the small one by the
// survey's distance from the larger, so each pass over a row moves it again.
QString seedPropertiesWithTwoAreas(int first, int last) {
  return QStringLiteral(
             "EXECUTE BLOCK AS DECLARE I INTEGER = %1; BEGIN WHILE (I <= %2) DO BEGIN "
             "INSERT INTO IP_CAD_IPTU (COD_EMP_IPT, COD_IPT, TOTAREAS_EDIF_IPT) VALUES (1, LPAD(:I, 9, '0'), 130); "
             "INSERT INTO IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE, MEDIDA_ARE, "
             "AUTAREAE_ARE) VALUES (1, GEN_ID(GEN_AREAS, 1), 'E', LPAD(:I, 9, '0'), '00001', 30, 30); "
             "INSERT INTO IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE, MEDIDA_ARE, "
             "AUTAREAE_ARE) VALUES (1, GEN_ID(GEN_AREAS, 1), 'E', LPAD(:I, 9, '0'), '00002', 100, 100); "
             "I = I + 1; END END")
      .arg(first)
      .arg(last);
}

// Company 1's taxpayers first..last, each with a document number that fails
// its check digits: the audit tags every one it reaches.
QString seedInvalidTaxpayers(int first, int last) {
  return QStringLiteral(
             "EXECUTE BLOCK AS DECLARE I INTEGER = %1; BEGIN WHILE (I <= %2) DO BEGIN "
             "INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT, CNPJ_CNT) VALUES (1, :I, 'N', "
             "'12345678901'); I = I + 1; END END")
      .arg(first)
      .arg(last);
}

const QString kTaxpayersTagged =
    QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES WHERE LOGIN_ALT_CNT = 'INVALIDO'");

// A survey of properties first..last in rows 2.., code in A, area in B.
void writeSurvey(const QString& path, int first, int last, int areaBase = 60) {
  std::vector<test::FixtureCell> cells;
  for (int i = first; i <= last; ++i) {
    const int row = i - first + 2;
    cells.push_back({QStringLiteral("A%1").arg(row), double(i)});
    cells.push_back({QStringLiteral("B%1").arg(row), double(areaBase + i % 7)});
  }
  test::writeWorkbook(path, cells);
}

const QString kPropertiesNotOnceInHistory = QStringLiteral(
    "SELECT COUNT(*) FROM (SELECT COD_IPT_IHA FROM IP_HIS_ALTERACOES GROUP BY COD_IPT_IHA HAVING COUNT(*) <> 1)");

// The areas and totals as a run leaves them, whatever codes the areas drew.
const QString kAreasAndTotals = QStringLiteral(
    "SELECT a.COD_IPT_ARE, a.MEDIDA_ARE, a.AUTAREAE_ARE, i.TOTAREAS_EDIF_IPT FROM IP_CAD_AREAS a "
    "JOIN IP_CAD_IPTU i ON i.COD_IPT = a.COD_IPT_ARE WHERE a.TP_ARE = 'E' "
    "ORDER BY a.COD_IPT_ARE, a.MEDIDA_ARE");

struct KilledRuns {
  int killed = 0;
  int lastExitCode = -1;
  QString lastOutput;  // what the last run wrote to its terminal
};

// One run of the program on a terminal of its own, so that it shows its
// progress ("row 2345") as it does for a person.
class RunOnTerminal {
 public:
  RunOnTerminal(const QStringList& arguments, const QString& folder) {
    // Everything the child needs is made before the fork: between fork and
    // exec only async-signal-safe calls.
    std::vector<QByteArray> bytes{QByteArray(CONVERSOR_BINARY)};
    for (const QString& a : arguments) bytes.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    const QByteArray where = QFile::encodeName(folder);
    pid_ = forkpty(&terminal_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(where.constData()) == 0) execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~RunOnTerminal() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (terminal_ >= 0) close(terminal_);
  }
  bool started() const { return pid_ > 0; }

  // Reads what the run shows until it has shown `rows` rows past the first
  // it showed (then kills it: true), or until it ends (false). The run is
  // held at its next write to the terminal all the while it is not read
  // (the terminal's XOFF), so it cannot run to its end between what the
  // test saw and the kill, however the machine schedules the two.
  bool killAfterRows(int rows) {
    if (!readUntilRows(rows, true)) return false;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return true;
  }
  // The same with Ctrl-C, then reads on to the run's end.
  bool interruptAfterRows(int rows) {
    if (!readUntilRows(rows, true)) return false;
    ::kill(pid_, SIGINT);
    readUntilRows(1000000, false);
    return true;
  }
  bool readUntilRows(int rows, bool held) {
    // "row 2,345 of 9,998": the row count in the locale's digit groups.
    static const QRegularExpression rowShown(QStringLiteral("row (\\d[\\d.,]*)"));
    int firstShown = 0;
    char buffer[4096];
    for (;;) {
      // Lets the run write one more progress line, and holds it again as
      // soon as that line is here: it redraws ten times a second at most,
      // so it is held well before its next one.
      flow(true);
      pollfd readable{.fd = terminal_, .events = POLLIN, .revents = 0};
      while (poll(&readable, 1, 1000) == 0) {
      }
      if (held) flow(false);
      const ssize_t got = read(terminal_, buffer, sizeof buffer);
      if (got <= 0) return false;  // the terminal closes when the run ends
      output_ += QString::fromUtf8(buffer, got);
      int lastShown = 0;
      for (auto match = rowShown.globalMatch(output_.right(200)); match.hasNext();)
        lastShown = match.next().captured(1).remove(u'.').remove(u',').toInt();
      if (lastShown == 0) continue;
      if (firstShown == 0) firstShown = lastShown;
      if (lastShown >= firstShown + rows) return true;
    }
  }
  // The exit status once it has ended by itself.
  int exitCode() {
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const QString& output() const { return output_; }

 private:
  // XON and XOFF, as a person's Ctrl-Q and Ctrl-S: a stopped terminal
  // blocks whoever writes to it.
  void flow(bool on) {
    const char c = on ? '\x11' : '\x13';
    [[maybe_unused]] const ssize_t sent = write(terminal_, &c, 1);
  }

  pid_t pid_ = -1;
  int terminal_ = -1;
  QString output_;
};

// Runs `arguments` as a child again and again, each start after the first
// with --resume, killed (SIGKILL) once it has shown `rowsBeforeKill` rows
// (more than a commit's group), up to `kills` times; then once more to its
// end. A --resume with nothing to go on from (killed before it recorded
// itself) starts it afresh.
KilledRuns runKilledAndResumed(const QStringList& arguments, const QString& folder, int kills, int rowsBeforeKill) {
  KilledRuns result;
  bool resume = false;
  for (int attempt = 0; attempt <= kills + 1; ++attempt) {
    RunOnTerminal run(resume ? arguments + QStringList{QStringLiteral("--resume")} : arguments, folder);
    if (!run.started()) return result;
    // The last run is read to its end too: a terminal nobody reads stops
    // the program that writes to it.
    if (result.killed < kills ? run.killAfterRows(rowsBeforeKill) : run.readUntilRows(1000000, false)) {
      ++result.killed;
      resume = true;
      continue;
    }
    result.lastExitCode = run.exitCode();
    result.lastOutput = run.output();
    if (result.lastExitCode == 0 || !result.lastOutput.contains(QStringLiteral("Nothing to resume"))) return result;
    resume = false;
  }
  return result;
}

class RunLogTest : public test::DatabaseTest {
 protected:
  void SetUp() override {
    for (const char* table : {"IP_REL_AREAS", "IP_CAD_AREAS", "IP_CAD_IPTU", "IP_HIS_ALTERACOES"})
      database().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1StringView(table)));
    if (RunLog(database().connection()).exists()) {
      database().exec(QStringLiteral("DELETE FROM CONVERSOR_EXECUCOES"));
      database().exec(QStringLiteral("DELETE FROM CONVERSOR_TRAVAS"));
    }
  }

  static std::vector<RunRecord> runs() { return RunLog(database().connection()).recent({}, 100); }

  // Runs a routine with the log on a connection of its own; the error's
  // text, or empty.
  static QString runLogged(const QString& routine, const QString& workbook, RunLogRequest request,
                           FrontEnd* ui = nullptr, QStringList* notices = nullptr) {
    return runLogged(*findRoutine(routine), workbook, request, ui, notices);
  }
  static QString runLogged(const Routine& routine, const QString& workbook, RunLogRequest request,
                           FrontEnd* ui = nullptr, QStringList* notices = nullptr, const RunOptions& options = {}) {
    RecordingFrontEnd quiet;
    db::Connection connection(database().settings());
    QString error;
    try {
      runWithLog(routine, workbook, connection, ui != nullptr ? *ui : quiet, options, request,
                 [notices](const QString& line) {
                   if (notices != nullptr) *notices << line;
                 });
    } catch (const Error& e) {
      error = e.message();
    }
    connection.detach();
    return error;
  }
};

// Killed at several points of a long survey, a reconciliation goes on with
// --resume from the last row committed: every property is changed once.
TEST_F(RunLogTest, KilledRunsResumedChangeEveryPropertyOnce) {
  constexpr int kProperties = 9998;
  database().exec(seedProperties(1, kProperties));
  const QString survey = database().folder() + QStringLiteral("/killed.xls");
  writeSurvey(survey, 1, kProperties);
  database().detach();

  const KilledRuns result = runKilledAndResumed(
      {QStringLiteral("run"), kReconciliation, survey, QStringLiteral("--database"), database().path()},
      database().folder(), 3, RunOptions{}.commitEveryRows + 1000);
  ASSERT_EQ(result.lastExitCode, 0) << result.lastOutput.toStdString();
  // A kill lands some rows later than asked, and a fast run may then reach
  // the end in fewer runs: at least one kill, after a commit (below).
  EXPECT_GE(result.killed, 1) << "the runs ended before they could be killed";

  EXPECT_EQ(database().value(kPropertiesNotOnceInHistory), "0");
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(DISTINCT COD_IPT_IHA) FROM IP_HIS_ALTERACOES")),
            QString::number(kProperties));
  const std::vector<RunRecord> log = runs();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().state, kRunFinished);
  EXPECT_EQ(log.front().lastRowCommitted, kProperties + 1);
  // A kill after a commit made a later run start past the first row, and
  // the runs killed are marked so once the next one started.
  const bool resumedMidway = std::any_of(log.begin(), log.end(), [](const RunRecord& r) { return r.firstRow > 2; });
  EXPECT_TRUE(resumedMidway) << "no kill landed after a commit: the test did not resume from a row";
  for (std::size_t i = 1; i < log.size(); ++i) EXPECT_EQ(log[i].state, kRunInterrupted) << "run " << log[i].id;
}

// An accumulating routine adds a difference on each pass: killed and
// resumed, it ends with the areas of one uninterrupted run.
TEST_F(RunLogTest, KilledAccumulationEndsWithTheAreasOfOneRun) {
  constexpr int kProperties = 9998;
  const QString survey = database().folder() + QStringLiteral("/accumulating.xls");
  writeSurvey(survey, 1, kProperties, 105);

  test::TestDatabase uninterrupted;
  uninterrupted.exec(seedPropertiesWithTwoAreas(1, kProperties));
  {
    db::Connection connection(uninterrupted.settings());
    RecordingFrontEnd ui;
    runRoutine(*findRoutine(kAccumulation), survey, connection, ui);
  }
  const std::vector<QStringList> expected = uninterrupted.rows(kAreasAndTotals);
  ASSERT_EQ(expected.size(), std::size_t(2 * kProperties));

  database().exec(seedPropertiesWithTwoAreas(1, kProperties));
  database().detach();
  const KilledRuns result = runKilledAndResumed(
      {QStringLiteral("run"), kAccumulation, survey, QStringLiteral("--database"), database().path()},
      database().folder(), 2, RunOptions{}.commitEveryRows + 1000);
  ASSERT_EQ(result.lastExitCode, 0) << result.lastOutput.toStdString();
  EXPECT_GE(result.killed, 1) << "the run ended before it could be killed";
  EXPECT_TRUE(database().rows(kAreasAndTotals) == expected);
}

// --from-row starts where it is told, whatever the log holds; an error's
// run records its last row committed, --resume goes on from the failing row,
// and refuses the workbook once it has been changed.
TEST_F(RunLogTest, FromRowAndResumeAfterAnError) {
  database().exec(seedProperties(1, 20));
  const QString survey = database().folder() + QStringLiteral("/failing.xls");
  std::vector<test::FixtureCell> cells;
  for (int i = 1; i <= 20; ++i) {
    cells.push_back({QStringLiteral("A%1").arg(i + 1), double(i)});
    cells.push_back({QStringLiteral("B%1").arg(i + 1), i == 9 ? test::CellValue(QStringLiteral("x")) : test::CellValue(70.0)});
  }
  test::writeWorkbook(survey, cells);

  // Rows 2..9 hold properties 1..8; row 10 (property 9) is not a number.
  const QString error = runLogged(kReconciliation, survey, {});
  EXPECT_FALSE(error.isEmpty());
  std::vector<RunRecord> log = runs();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].state, kRunFailed);
  EXPECT_EQ(log[0].lastRowCommitted, 9);
  EXPECT_TRUE(log[0].error.contains(QStringLiteral("row 10"))) << log[0].error.toStdString();
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM IP_HIS_ALTERACOES")), "8");

  // Unchanged, it fails again at the same row, having redone nothing.
  EXPECT_FALSE(runLogged(kReconciliation, survey, {.resume = true}).isEmpty());
  log = runs();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].firstRow, 10);
  EXPECT_EQ(database().value(kPropertiesNotOnceInHistory), "0");

  // Mended, the workbook is another: --resume refuses it, --from-row goes on.
  cells[17] = {QStringLiteral("B10"), 70.0};
  test::writeWorkbook(survey, cells);
  const QString refused = runLogged(kReconciliation, survey, {.resume = true});
  EXPECT_TRUE(refused.contains(QStringLiteral("has changed"))) << refused.toStdString();
  EXPECT_EQ(runs().size(), 2u) << "a refused run records nothing";

  EXPECT_EQ(runLogged(kReconciliation, survey, {.resume = true, .fromRow = 10}), QString());
  log = runs();
  EXPECT_EQ(log[0].state, kRunFinished);
  EXPECT_EQ(log[0].firstRow, 10);
  EXPECT_EQ(database().value(kPropertiesNotOnceInHistory), "0");
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM IP_HIS_ALTERACOES")), "20");

  // Finished, there is nothing to go on from; --from-row alone redoes rows.
  EXPECT_TRUE(runLogged(kReconciliation, survey, {.resume = true}).contains(QStringLiteral("Nothing to resume")));
  EXPECT_EQ(runLogged(kReconciliation, survey, {.fromRow = 20}), QString());
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM IP_HIS_ALTERACOES WHERE COD_IPT_IHA = '000000019'")),
            "2");
  EXPECT_EQ(runs().front().firstRow, 20);
}

// A workbook whose path is longer than the log's column is recorded cut to
// it, and found again by it.
TEST_F(RunLogTest, AWorkbookPathLongerThanTheLogsColumnIsRecordedAndResumed) {
  database().exec(seedProperties(1, 4));
  QString folder = database().folder();
  for (int i = 0; i < 6; ++i) folder += u'/' + QString(200, QChar(u'a' + i));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString survey = folder + QStringLiteral("/survey.xls");
  ASSERT_GT(survey.size(), 1200);
  test::writeWorkbook(survey, {{u"A2"_qs, 1.0}, {u"B2"_qs, 70.0}, {u"A3"_qs, 2.0}, {u"B3"_qs, u"x"_qs}});
  EXPECT_FALSE(runLogged(kReconciliation, survey, {}).isEmpty());
  const RunRecord failed = runs().front();
  EXPECT_EQ(failed.state, kRunFailed) << failed.error.toStdString();
  EXPECT_EQ(failed.workbook, survey.left(1000));
  EXPECT_EQ(failed.lastRowCommitted, 2);
  test::writeWorkbook(survey, {{u"A2"_qs, 1.0}, {u"B2"_qs, 70.0}, {u"A3"_qs, 2.0}, {u"B3"_qs, 70.0}});
  EXPECT_EQ(runLogged(kReconciliation, survey, {.resume = true, .fromRow = 3}), QString());
  EXPECT_EQ(runs().front().state, kRunFinished);
}

// A run in one transaction keeps all or nothing: the log records no row of
// a failed one, and --resume starts it again from its first row.
TEST_F(RunLogTest, ARunInOneTransactionResumesFromItsFirstRow) {
  database().exec(QStringLiteral("DELETE FROM GR_CONTRIBUINTES WHERE COD_EMP_CNT = 8"));
  bool failAtFive = true;
  const Routine whole{.name = "TestWholeRun",
                      .lastRow = 8,
                      .row = [&failAtFive](RunScope& run) {
                        run.db.execute(QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) "
                                                      "VALUES (8, ?, ?)"),
                                       {QStringLiteral("W%1").arg(run.row()),
                                        run.row() == 5 && failAtFive ? QString(5000, u'x') : QString()});
                      },
                      .transactions = Transactions::WholeRun,
                      .closing = ""};
  const QString workbook = database().folder() + QStringLiteral("/whole.xls");
  test::writeWorkbook(workbook, {{QStringLiteral("A2"), 1.0}});

  EXPECT_FALSE(runLogged(whole, workbook, {}).isEmpty());
  std::vector<RunRecord> log = runs();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].state, kRunFailed);
  EXPECT_EQ(log[0].lastRowCommitted, 0);

  failAtFive = false;
  QStringList notices;
  EXPECT_EQ(runLogged(whole, workbook, {.resume = true}, nullptr, &notices), QString());
  EXPECT_TRUE(notices.join(u' ').contains(QStringLiteral("first row"))) << notices.join(u' ').toStdString();
  log = runs();
  EXPECT_EQ(log[0].firstRow, 2);
  EXPECT_EQ(log[0].lastRowCommitted, 8);
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES WHERE COD_EMP_CNT = 8")), "7");
}

// A finished run of a routine in one transaction is not gone on from: the
// contacts it added are not added a second time.
TEST_F(RunLogTest, ResumeAfterAFinishedRunInOneTransactionRunsNothing) {
  database().exec(QStringLiteral("DELETE FROM CADCONTATOS"));
  database().exec(QStringLiteral("DELETE FROM CLIENTES"));
  database().exec(QStringLiteral("INSERT INTO CLIENTES (CODCLI, CADASTRO) VALUES (7, '12345678909')"));
  const QString contacts = database().folder() + QStringLiteral("/contatos.xls");
  test::writeWorkbook(contacts, {{QStringLiteral("B2"), QStringLiteral("12345678909")},
                                 {QStringLiteral("C2"), QStringLiteral("Ana")},
                                 {QStringLiteral("D2"), QStringLiteral("ana@x")}});
  const QString countContacts = QStringLiteral("SELECT COUNT(*) FROM CADCONTATOS");
  ASSERT_EQ(findRoutine(QStringLiteral("Email"))->transactions, Transactions::WholeRun);

  EXPECT_EQ(runLogged(QStringLiteral("Email"), contacts, {}), QString());
  ASSERT_EQ(database().value(countContacts), "1");
  const QString refused = runLogged(QStringLiteral("Email"), contacts, {.resume = true});
  EXPECT_TRUE(refused.contains(QStringLiteral("Nothing to resume"))) << refused.toStdString();
  EXPECT_TRUE(refused.contains(QStringLiteral("finished"))) << refused.toStdString();
  EXPECT_EQ(database().value(countContacts), "1");
  EXPECT_EQ(runs().size(), 1u) << "a refused run records nothing";
}

// While a run holds its routine, a second run of it is refused at once,
// naming the first; another routine runs; the lock goes with its run.
TEST_F(RunLogTest, OneRunOfARoutineAtATime) {
  database().exec(seedProperties(1, 30));
  const QString first = database().folder() + QStringLiteral("/first.xls");
  const QString second = database().folder() + QStringLiteral("/second.xls");
  writeSurvey(first, 1, 20);
  writeSurvey(second, 21, 30);

  QString refused, other;
  RecordingFrontEnd ui;
  ui.onLabel = [&](Label label, const QString& text) {
    if (label != Label::Label1 || text != u"10") return;
    refused = runLogged(kReconciliation, second, {});
    other = runLogged(QStringLiteral("RecadastramentoOltrema"), second, {});
  };
  EXPECT_EQ(runLogged(kReconciliation, first, {}, &ui), QString());

  EXPECT_TRUE(refused.contains(QStringLiteral("already running"))) << refused.toStdString();
  EXPECT_TRUE(refused.contains(QStringLiteral("by ZETUSR on "))) << refused.toStdString();
  EXPECT_EQ(other, QString());
  std::vector<RunRecord> log = runs();
  ASSERT_EQ(log.size(), 2u) << "the refused run records nothing";
  EXPECT_EQ(log[0].routine, QStringLiteral("RecadastramentoOltrema"));
  EXPECT_TRUE(refused.contains(QStringLiteral("run %1 ").arg(log[1].id))) << refused.toStdString();
  // Properties 21..30 were changed once, by the other routine only.
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM IP_HIS_ALTERACOES")), "30");
  EXPECT_EQ(database().value(kPropertiesNotOnceInHistory), "0");

  EXPECT_EQ(runLogged(kReconciliation, second, {}), QString()) << "the lock went with its run";
}

// The command line says how to go on: after an error, from the failing row
// once it is fixed; after Ctrl-C, with --resume. `conversor runs` lists both.
TEST_F(RunLogTest, TheCommandLineSaysHowToGoOn) {
  constexpr int kProperties = 9998;
  database().exec(seedProperties(1, kProperties));
  database().exec(seedProperties(20001, 20002));
  const QString failing = database().folder() + QStringLiteral("/failing-cli.xls");
  test::writeWorkbook(failing, {{QStringLiteral("A2"), 20001.0}, {QStringLiteral("B2"), 70.0},
                                {QStringLiteral("A3"), 20002.0}, {QStringLiteral("B3"), QStringLiteral("x")}});
  const QString survey = database().folder() + QStringLiteral("/stopped.xls");
  writeSurvey(survey, 1, kProperties);
  database().detach();
  const QString folder = database().folder();
  auto run = [&](QStringList arguments) {
    return test::runConversor(arguments << QStringLiteral("--database") << database().path(), folder);
  };

  const test::ProgramRun failed = run({QStringLiteral("run"), kReconciliation, failing});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_TRUE(failed.err.contains(QStringLiteral("Once row 3 is fixed"))) << failed.err.toStdString();
  EXPECT_TRUE(failed.err.contains(QStringLiteral("--from-row 3"))) << failed.err.toStdString();
  EXPECT_EQ(run({QStringLiteral("run"), kReconciliation, failing, QStringLiteral("--from-row"), QStringLiteral("1")})
                .exitCode,
            2);

  RunOnTerminal stopped({QStringLiteral("run"), kReconciliation, survey, QStringLiteral("--database"),
                        database().path()},
                       folder);
  ASSERT_TRUE(stopped.interruptAfterRows(2500)) << "the run ended before it was stopped";
  const QString stoppedErr = stopped.output();
  ASSERT_EQ(stopped.exitCode(), 1) << stoppedErr.toStdString();
  EXPECT_TRUE(stoppedErr.contains(QStringLiteral("Stopped by the user"))) << stoppedErr.toStdString();
  EXPECT_TRUE(stoppedErr.contains(QStringLiteral("--resume"))) << stoppedErr.toStdString();

  const test::ProgramRun listed = run({QStringLiteral("runs"), QStringLiteral("--routine"), kReconciliation});
  EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
  const QStringList lines = listed.out.split(u'\n', Qt::SkipEmptyParts);
  ASSERT_GE(lines.size(), 6) << listed.out.toStdString();
  // Newest first: the stopped run, its error and counts, then the failed one.
  EXPECT_TRUE(lines[1].contains(QStringLiteral(" INTERROMPIDA "))) << listed.out.toStdString();
  EXPECT_TRUE(lines[2].contains(QStringLiteral("Stopped by the user"))) << listed.out.toStdString();
  EXPECT_TRUE(lines[3].contains(QStringLiteral("counts: "))) << listed.out.toStdString();
  EXPECT_TRUE(lines[4].contains(QStringLiteral(" ERRO "))) << listed.out.toStdString();
  EXPECT_TRUE(lines[4].contains(QStringLiteral(" 2-2 "))) << listed.out.toStdString();

  const test::ProgramRun resumed = run({QStringLiteral("run"), kReconciliation, survey, QStringLiteral("--resume")});
  EXPECT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM IP_HIS_ALTERACOES")),
            QString::number(kProperties + 1));
  EXPECT_EQ(database().value(kPropertiesNotOnceInHistory), "0");
}

// Asks the run to stop, as Ctrl-C does, once it has done `items` rows or
// items.
class StopAfter : public RecordingFrontEnd {
 public:
  StopAfter(std::atomic<bool>& stop, int items) : stop_(stop), items_(items) {}
  void progress(int done, int total) override {
    RecordingFrontEnd::progress(done, total);
    if (done >= items_) stop_ = true;
  }

 private:
  std::atomic<bool>& stop_;
  int items_;
};

// A routine that walks a query and reads no workbook, stopped midway, is
// found by --resume and goes on after the last item it committed: every
// item is done once between the two runs, item by item or in windows.
TEST_F(RunLogTest, AStoppedQueryRoutineGoesOnAfterItsLastCommittedItem) {
  constexpr int kTaxpayers = 40;
  const Routine& audit = *findRoutine(u"VerificaContribuintes"_qs);
  for (const RowWindows windows : {RowWindows::Never, RowWindows::Always}) {
    SCOPED_TRACE(windows == RowWindows::Never ? "item by item" : "in windows");
    SetUp();
    database().exec(QStringLiteral("DELETE FROM GR_CONTRIBUINTES"));
    database().exec(seedInvalidTaxpayers(1, kTaxpayers));
    RunOptions options;
    options.windows = windows;
    options.commitEveryRows = 4;

    std::atomic<bool> stop{false};
    StopAfter stopping(stop, 10);
    OutcomeReport first;
    options.report = &first;
    const QString stopped = runLogged(audit, {}, {.interrupted = &stop}, &stopping, nullptr, options);
    EXPECT_TRUE(stopped.contains(QStringLiteral("Stopped by the user"))) << stopped.toStdString();
    const RunRecord run = runs().front();
    EXPECT_EQ(run.state, kRunInterrupted);
    EXPECT_EQ(run.workbook, QString());
    const int committed = run.lastRowCommitted;
    ASSERT_GE(committed, 10);
    ASSERT_LT(committed, kTaxpayers);
    EXPECT_EQ(database().value(kTaxpayersTagged), QString::number(committed));

    OutcomeReport second;
    options.report = &second;
    QStringList notices;
    EXPECT_EQ(runLogged(audit, {}, {.resume = true}, nullptr, &notices, options), QString());
    EXPECT_TRUE(notices.contains(QStringLiteral("Going on from run %1 of VerificaContribuintes at item %2")
                                     .arg(run.id)
                                     .arg(committed + 1)))
        << notices.join(u'\n').toStdString();
    const RunRecord resumed = runs().front();
    EXPECT_EQ(resumed.state, kRunFinished);
    EXPECT_EQ(resumed.firstRow, committed + 1);
    EXPECT_EQ(resumed.lastRowCommitted, kTaxpayers);
    ASSERT_FALSE(second.rows().empty());
    EXPECT_EQ(second.rows().front().row, committed + 1);
    EXPECT_EQ(second.rows().back().row, kTaxpayers);

    // The items the first run committed and those the second did: each
    // taxpayer once.
    QStringList keys;
    for (const RowOutcome& row : first.rows())
      if (row.row <= committed) keys << row.key;
    for (const RowOutcome& row : second.rows()) keys << row.key;
    keys.sort();
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), kTaxpayers);
    EXPECT_EQ(second.rows().size() + std::size_t(committed), std::size_t(kTaxpayers));
    EXPECT_EQ(database().value(kTaxpayersTagged), QString::number(kTaxpayers));

    const QString again = runLogged(audit, {}, {.resume = true});
    EXPECT_TRUE(again.contains(QStringLiteral("finished"))) << again.toStdString();
  }
}

// Stopped from the command line, the same routine is told to go on with
// --resume and no workbook, and that goes on.
TEST_F(RunLogTest, TheCommandLineResumesAStoppedQueryRoutine) {
  constexpr int kTaxpayers = 30000;
  database().exec(QStringLiteral("DELETE FROM GR_CONTRIBUINTES"));
  database().exec(seedInvalidTaxpayers(1, kTaxpayers));
  database().detach();
  const QString folder = database().folder();

  RunOnTerminal stopped({QStringLiteral("run"), QStringLiteral("VerificaContribuintes"), QStringLiteral("--database"),
                         database().path()},
                        folder);
  ASSERT_TRUE(stopped.interruptAfterRows(2000)) << "the run ended before it was stopped";
  const QString stoppedErr = stopped.output();
  ASSERT_EQ(stopped.exitCode(), 1) << stoppedErr.toStdString();
  EXPECT_TRUE(stoppedErr.contains(
      QStringLiteral("Go on with: conversor run VerificaContribuintes --resume (and the same database options)")))
      << stoppedErr.toStdString();

  const test::ProgramRun resumed = test::runConversor(
      {QStringLiteral("run"), QStringLiteral("VerificaContribuintes"), QStringLiteral("--resume"),
       QStringLiteral("--database"), database().path()},
      folder);
  EXPECT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
  EXPECT_TRUE(resumed.err.contains(QStringLiteral(" at item "))) << resumed.err.toStdString();
  const std::vector<RunRecord> log = runs();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_GT(log[0].firstRow, 1);
  EXPECT_EQ(log[0].firstRow, log[1].lastRowCommitted + 1);
  EXPECT_EQ(database().value(kTaxpayersTagged), QString::number(kTaxpayers));
}

// A run that committed every row but its last goes on at its last row; one
// whose log holds its last row committed has nothing left to go on from.
TEST_F(RunLogTest, ResumeGoesOnAtTheLastRowAndNoFurther) {
  database().exec(QStringLiteral("DELETE FROM GR_CONTRIBUINTES WHERE COD_EMP_CNT = 8"));
  bool failAtLast = true;
  const Routine grouped{.name = "TestGrouped",
                        .lastRow = 8,
                        .row = [&failAtLast](RunScope& run) {
                          run.db.execute(QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) "
                                                        "VALUES (8, ?, ?)"),
                                         {QStringLiteral("G%1").arg(run.row()),
                                          run.row() == 8 && failAtLast ? QString(5000, u'x') : QString()});
                        },
                        .closing = ""};
  ASSERT_EQ(grouped.transactions, Transactions::Grouped);
  const QString workbook = database().folder() + QStringLiteral("/grouped.xls");
  test::writeWorkbook(workbook, {{QStringLiteral("A2"), 1.0}});
  const QString countRows = QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES WHERE COD_EMP_CNT = 8");

  EXPECT_FALSE(runLogged(grouped, workbook, {}).isEmpty());
  EXPECT_EQ(runs().front().lastRowCommitted, 7);
  failAtLast = false;
  EXPECT_EQ(runLogged(grouped, workbook, {.resume = true}), QString());
  const RunRecord last = runs().front();
  EXPECT_EQ(last.firstRow, 8);
  EXPECT_EQ(last.lastRowCommitted, 8);
  EXPECT_EQ(database().value(countRows), "7");

  database().exec(QStringLiteral("UPDATE CONVERSOR_EXECUCOES SET SITUACAO = ? WHERE ID = ?"),
                  {QString::fromLatin1(kRunFailed), std::int64_t(last.id)});
  const QString refused = runLogged(grouped, workbook, {.resume = true});
  EXPECT_TRUE(refused.contains(QStringLiteral("committed the last row"))) << refused.toStdString();
  EXPECT_EQ(database().value(countRows), "7");
}

// --from-row may name the routine's first and last rows, and no row outside
// them; a routine without a workbook takes none.
TEST(RunStart, FromRowFitsBetweenTheRoutinesFirstAndLastRows) {
  const Routine workbook{.name = "TestRows", .firstRow = 2, .lastRow = 8};
  const Routine query{.name = "TestQuery", .source = RowSource::Query};
  const struct {
    const Routine& routine;
    int fromRow;
    FromRow expected;
  } cases[] = {
      {workbook, 0, FromRow::Fits},       {workbook, 1, FromRow::OutsideRows}, {workbook, 2, FromRow::Fits},
      {workbook, 8, FromRow::Fits},       {workbook, 9, FromRow::OutsideRows}, {query, 0, FromRow::Fits},
      {query, 2, FromRow::NoWorkbook},
  };
  for (const auto& c : cases)
    EXPECT_EQ(checkFromRow(c.routine, c.fromRow), c.expected) << c.routine.name << " from row " << c.fromRow;
}

// A database where no table may be added stays without the log; what needs
// the log says so.
TEST(RunLogOff, NoRunLogLeavesTheDatabaseWithoutTheTable) {
  test::TestDatabase database;
  const QString survey = database.folder() + QStringLiteral("/off.xls");
  writeSurvey(survey, 1, 3);
  database.detach();

  const test::ProgramRun resume = test::runConversor(
      {QStringLiteral("run"), kReconciliation, survey, QStringLiteral("--database"), database.path(),
       QStringLiteral("--no-run-log"), QStringLiteral("--resume")},
      database.folder());
  EXPECT_EQ(resume.exitCode, 2);
  EXPECT_TRUE(resume.err.contains(QStringLiteral("--resume needs the run log"))) << resume.err.toStdString();

  // A trial run leaves no trace of the log either.
  {
    db::Connection connection(database.settings());
    RecordingFrontEnd ui;
    RunOptions trial;
    trial.dryRun = true;
    runWithLog(*findRoutine(kReconciliation), survey, connection, ui, trial, {}, [](const QString&) {});
  }

  // The setting does the same as the option.
  const QString settings = database.folder() + QStringLiteral("/off.ini");
  QFile ini(settings);
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[Conexao]\nRunLog=0\n");
  ini.close();
  const test::ProgramRun resumeOff = test::runConversor(
      {QStringLiteral("run"), kReconciliation, survey, QStringLiteral("--database"), database.path(),
       QStringLiteral("--config"), settings, QStringLiteral("--resume")},
      database.folder());
  EXPECT_EQ(resumeOff.exitCode, 2);
  EXPECT_TRUE(resumeOff.err.contains(QStringLiteral("RunLog=0"))) << resumeOff.err.toStdString();

  const test::ProgramRun off = test::runConversor({QStringLiteral("run"), kReconciliation, survey,
                                                   QStringLiteral("--database"), database.path(),
                                                   QStringLiteral("--config"), settings},
                                                  database.folder());
  EXPECT_EQ(off.exitCode, 0) << off.err.toStdString();
  const test::ProgramRun option = test::runConversor({QStringLiteral("run"), kReconciliation, survey,
                                                      QStringLiteral("--database"), database.path(),
                                                      QStringLiteral("--no-run-log")},
                                                     database.folder());
  EXPECT_EQ(option.exitCode, 0) << option.err.toStdString();
  EXPECT_EQ(database.value(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME "
                                          "STARTING WITH 'CONVERSOR_'")),
            "0");
  database.detach();

  // The first run that keeps the log makes it, and says so.
  const test::ProgramRun on = test::runConversor(
      {QStringLiteral("run"), kReconciliation, survey, QStringLiteral("--database"), database.path()},
      database.folder());
  EXPECT_EQ(on.exitCode, 0) << on.err.toStdString();
  EXPECT_TRUE(on.err.contains(QStringLiteral("Made the run log"))) << on.err.toStdString();
  EXPECT_TRUE(on.err.contains(QStringLiteral("--no-run-log"))) << on.err.toStdString();
  EXPECT_EQ(database.value(QStringLiteral("SELECT COUNT(*) FROM CONVERSOR_EXECUCOES")), "1");
}

// A database of the fixtures folder, gzipped there, unpacked to `file`.
bool unpackFixture(const QString& name, const QString& file) {
  QProcess gunzip;
  gunzip.setStandardOutputFile(file);
  gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), QStringLiteral(CONVERSOR_SOURCE_DIR "/tests/routines/fixtures/") + name});
  return gunzip.waitForFinished(60000) && gunzip.exitStatus() == QProcess::NormalExit && gunzip.exitCode() == 0;
}

// A database whose first run was killed while it made the run log: the
// engine kept the pages it had given the new table under a table number
// no table holds, and refused every later table's key on that number
// ("cannot create index PK_CONVERSOR_EXECUCOES"), our log's and anyone
// else's. The next run frees the number and makes the log.
TEST(RunLogCreation, ARunAfterAMakingCutShortMakesTheLog) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("cut-short.fdb"));
  ASSERT_TRUE(unpackFixture(QStringLiteral("run-log-cut-short.fdb.gz"), file));
  db::ConnectionSettings settings;
  settings.database = file;
  auto value = [&settings](const QString& sql) {
    db::Connection db(settings);
    db::Statement& select = db.statement(sql);
    select.open();
    const QString text = select.textAt(0);
    select.close();
    return text;
  };
  const QString stranded = QStringLiteral(
      "SELECT COUNT(*) FROM RDB$PAGES P WHERE P.RDB$RELATION_ID IS NOT NULL AND NOT EXISTS "
      "(SELECT 1 FROM RDB$RELATIONS R WHERE R.RDB$RELATION_ID = P.RDB$RELATION_ID)");
  ASSERT_NE(value(stranded), "0") << "the fixture holds pages of a table never made";
  const QString survey = dir.filePath(QStringLiteral("one.xls"));
  writeSurvey(survey, 1, 1);

  for (int run = 0; run < 2; ++run) {
    const test::ProgramRun done = test::runConversor(
        {QStringLiteral("run"), kReconciliation, survey, QStringLiteral("--database"), file}, dir.path());
    EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
    EXPECT_EQ(done.err.contains(QStringLiteral("Made the run log")), run == 0) << done.err.toStdString();
  }
  EXPECT_EQ(value(stranded), "0");
  EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CONVERSOR_EXECUCOES WHERE SITUACAO = 'CONCLUIDA'")), "2");
  EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CONVERSOR_REPARO'")),
            "0");
  // Tables with keys can be made again by anyone.
  {
    db::Connection db(settings);
    EXPECT_NO_THROW(db.execute(QStringLiteral("CREATE TABLE T_AFTER (ID INTEGER NOT NULL PRIMARY KEY)")));
  }
}

// A database from a chain of kills and resumes where the engine lost two
// committed change-history notes (COD_IHA 5811 and 5812 answer "BLOB not
// found"): --resume names them and does not go on; nothing is written.
TEST(RunLogResume, NotesLostByTheEngineStopTheResumeNamingThem) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("notes-lost.fdb"));
  ASSERT_TRUE(unpackFixture(QStringLiteral("history-note-lost.fdb.gz"), file));
  QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const QString survey = dir.filePath(QStringLiteral("survey.xls"));
  writeSurvey(survey, 7000, 7010);
  db::ConnectionSettings settings;
  settings.database = file;
  auto value = [&settings](const QString& sql, const db::Params& params = {}) {
    db::Connection db(settings);
    db::Statement& statement = db.statement(sql);
    if (!sql.startsWith(u"SELECT")) {
      statement.execute(params);
      return QString();
    }
    statement.open(params);
    const QString text = statement.textAt(0);
    statement.close();
    return text;
  };
  // The stopped run (5, killed after row 7976) was on this workbook.
  value(QStringLiteral("UPDATE CONVERSOR_EXECUCOES SET ARQUIVO = ?, HASH_ARQUIVO = ? WHERE ID = 5"),
        {survey, workbookHash(survey)});
  const QString notes = QStringLiteral("SELECT COUNT(*) FROM IP_HIS_ALTERACOES");
  ASSERT_EQ(value(notes), "5317");

  const test::ProgramRun resumed = test::runConversor(
      {QStringLiteral("run"), kReconciliation, survey, QStringLiteral("--database"), file, QStringLiteral("--resume")},
      dir.path());
  EXPECT_EQ(resumed.exitCode, 1);
  for (const QString& word : {QStringLiteral("COD_IHA 5811, 5812"), QStringLiteral("BLOB not found"),
                              QStringLiteral("run 5 "), QStringLiteral("--from-row 7977")})
    EXPECT_TRUE(resumed.err.contains(word)) << resumed.err.toStdString();
  EXPECT_EQ(value(notes), "5317");
  EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CONVERSOR_EXECUCOES")), "5") << "the refused run records nothing";
}

// A log made in pieces (by an older build, one commit per piece) is
// completed; one the engine refuses to complete is named with what is
// missing and how to repair it, and nothing of it is made.
TEST(RunLogCreation, AHalfMadeLogIsCompletedOrNamedWithItsRepair) {
  const struct {
    const char* name;
    const char* before;
    const char* refused;  // empty: the log is completed
  } cases[] = {
      {"the runs table alone",
       "CREATE TABLE CONVERSOR_EXECUCOES (ID BIGINT NOT NULL, ROTINA VARCHAR(63) CHARACTER SET UTF8 NOT NULL, "
       "ARQUIVO VARCHAR(1000) CHARACTER SET UTF8, HASH_ARQUIVO CHAR(64) CHARACTER SET ASCII, USUARIO VARCHAR(63) "
       "CHARACTER SET UTF8, HOST VARCHAR(255) CHARACTER SET UTF8, INICIO TIMESTAMP NOT NULL, FIM TIMESTAMP, "
       "PRIMEIRA_LINHA INTEGER, ULTIMA_LINHA INTEGER, SITUACAO VARCHAR(20) CHARACTER SET UTF8 NOT NULL, ERRO "
       "VARCHAR(4000) CHARACTER SET UTF8, CONTAGENS VARCHAR(1000) CHARACTER SET UTF8, "
       "CONSTRAINT PK_CONVERSOR_EXECUCOES PRIMARY KEY (ID))",
       ""},
      {"the locks table without its key",
       "CREATE TABLE CONVERSOR_TRAVAS (ROTINA VARCHAR(63) CHARACTER SET UTF8 NOT NULL, TOMADA TIMESTAMP)", ""},
      {"the locks table as a view",
       "CREATE VIEW CONVERSOR_TRAVAS (ROTINA, TOMADA) AS SELECT RDB$CHARACTER_SET_NAME, CURRENT_TIMESTAMP FROM "
       "RDB$DATABASE",
       "PK_CONVERSOR_TRAVAS"},
  };
  for (const auto& c : cases) {
    test::TestDatabase database;
    database.exec(QString::fromLatin1(c.before));
    const QString survey = database.folder() + QStringLiteral("/one.xls");
    writeSurvey(survey, 1, 1);
    database.detach();
    const test::ProgramRun done = test::runConversor(
        {QStringLiteral("run"), kReconciliation, survey, QStringLiteral("--database"), database.path()},
        database.folder());
    const QString pieces = database.value(QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CONVERSOR_EXECUCOES') || ' ' || "
        "(SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME IN ('PK_CONVERSOR_EXECUCOES', 'PK_CONVERSOR_TRAVAS')) "
        "|| ' ' || (SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_CONVERSOR_EXECUCOES') "
        "FROM RDB$DATABASE"));
    if (*c.refused == 0) {
      EXPECT_EQ(done.exitCode, 0) << c.name << ": " << done.err.toStdString();
      EXPECT_EQ(pieces, "1 2 1") << c.name;
      EXPECT_EQ(database.value(QStringLiteral("SELECT SITUACAO FROM CONVERSOR_EXECUCOES")), kRunFinished) << c.name;
    } else {
      EXPECT_EQ(done.exitCode, 1) << c.name;
      for (const QString& word : {QString::fromLatin1(c.refused), QStringLiteral("gbak"), QStringLiteral("--no-run-log")})
        EXPECT_TRUE(done.err.contains(word)) << c.name << ": " << done.err.toStdString();
      // One transaction: the pieces the engine did make went with the refusal.
      EXPECT_EQ(pieces, "0 0 0") << c.name;
    }
  }
}

}  // namespace

namespace {

// A port on 127.0.0.1 that nothing listens on now: the one the system
// gives a socket bound to port 0, let go at once. Tests that run at the
// same time each get their own.
int freePort() {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socket < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(socket);
  return port;
}

// A Firebird server of the test's own on a free port of 127.0.0.1, in a
// folder of its own, stopped at the end.
class TestServer {
 public:
  TestServer() {
    const int port = freePort();
    if (port == 0) {
      problem_ = QStringLiteral("no free port for the Firebird test server");
      return;
    }
    QProcess start;
    start.start(QStringLiteral(FIREBIRD_TEST_SERVER), {QStringLiteral("start"), dir_.path(), QString::number(port)});
    if (!start.waitForFinished(60000) || start.exitStatus() != QProcess::NormalExit || start.exitCode() != 0) {
      problem_ = QStringLiteral("the Firebird test server (%1) did not start: %2%3")
                     .arg(QStringLiteral(FIREBIRD_TEST_SERVER), start.errorString(),
                          QString::fromUtf8(start.readAllStandardError()));
      return;
    }
    prefix_ = QString::fromUtf8(start.readAllStandardOutput()).trimmed();
  }
  ~TestServer() {
    if (prefix_.isEmpty()) return;
    QProcess stop;
    stop.start(QStringLiteral(FIREBIRD_TEST_SERVER), {QStringLiteral("stop"), dir_.path()});
    stop.waitForFinished(30000);
  }
  const QString& problem() const { return problem_; }
  // The name of a database file on this server.
  QString dsn(const QString& file) const { return prefix_ + file; }
  QString folder() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
  QString prefix_;
  QString problem_;
};

QProcess* startConversor(const QStringList& arguments, const QString& folder) {
  auto* process = new QProcess;
  process->setWorkingDirectory(folder);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("CONVERSOR_PASSWORD"), QStringLiteral("test"));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder);
  environment.remove(QStringLiteral("CONVERSOR_CONFIG"));
  environment.remove(QStringLiteral("CONVERSOR_DATABASE"));
  process->setProcessEnvironment(environment);
  process->start(QStringLiteral(CONVERSOR_BINARY), arguments);
  process->waitForStarted();
  return process;
}

// Two programs on one database through a server: while the first runs a
// routine, a second run of it is refused at once and writes nothing; a run
// of another routine goes through.
TEST(RunLogServer, SecondRunOfARoutineIsRefusedWhileTheFirstRuns) {
  TestServer server;
  if (!server.problem().isEmpty()) GTEST_SKIP() << server.problem().toStdString();
  const QString file = server.folder() + QStringLiteral("/locks.fdb");
  db::createCatalogueDatabase(file, QStringLiteral("ZETUSR"), false);
  db::ConnectionSettings settings;
  settings.database = server.dsn(file);
  settings.password = QStringLiteral("test");
  const QString dsn = settings.database;

  constexpr int kLong = 9998;
  {
    db::Connection db(settings);
    db.execute(seedProperties(1, kLong));
    db.execute(seedProperties(20001, 20020));
  }
  const QString longSurvey = server.folder() + QStringLiteral("/long.xls");
  const QString refusedSurvey = server.folder() + QStringLiteral("/refused.xls");
  const QString otherSurvey = server.folder() + QStringLiteral("/other.xls");
  writeSurvey(longSurvey, 1, kLong);
  writeSurvey(refusedSurvey, 20001, 20010);
  writeSurvey(otherSurvey, 20011, 20020);

  auto args = [&dsn](const QString& routine, const QString& workbook) {
    return QStringList{QStringLiteral("run"), routine, workbook, QStringLiteral("--database"), dsn};
  };
  // The first run, on a terminal, is held at its progress once it shows
  // rows (its run recorded, its routine's lock taken) until the others
  // were tried: it cannot end meanwhile, however the machine schedules.
  qputenv("CONVERSOR_PASSWORD", "test");
  RunOnTerminal first(args(kReconciliation, longSurvey), server.folder());
  qunsetenv("CONVERSOR_PASSWORD");
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(first.readUntilRows(1, true)) << first.output().toStdString();
  db::Connection db(settings);
  EXPECT_TRUE(db.throughNetwork()) << "the survey's rows go in windows through a server";
  RunLog log(db);
  ASSERT_TRUE(log.exists() && !log.recent(kReconciliation, 1).empty());

  std::unique_ptr<QProcess> second(startConversor(args(kReconciliation, refusedSurvey), server.folder()));
  ASSERT_TRUE(second->waitForFinished(60000));
  const QString refused = QString::fromUtf8(second->readAllStandardError());
  std::unique_ptr<QProcess> other(startConversor(args(QStringLiteral("RecadastramentoOltrema"), otherSurvey),
                                                 server.folder()));
  ASSERT_TRUE(other->waitForFinished(60000));

  EXPECT_EQ(second->exitCode(), 1);
  EXPECT_TRUE(refused.contains(QStringLiteral("already running"))) << refused.toStdString();
  EXPECT_TRUE(refused.contains(QStringLiteral("run %1 by ZETUSR on ").arg(log.recent(kReconciliation, 1)[0].id)))
      << refused.toStdString();
  EXPECT_EQ(other->exitCode(), 0) << QString::fromUtf8(other->readAllStandardError()).toStdString();

  EXPECT_FALSE(first.readUntilRows(1000000, false)) << "read to its end";
  EXPECT_EQ(first.exitCode(), 0) << first.output().toStdString();
  auto value = [&db](const QString& sql) {
    db::Statement& select = db.statement(sql);
    select.open();
    const QString text = select.textAt(0);
    select.close();
    return text;
  };
  EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM IP_HIS_ALTERACOES WHERE COD_IPT_IHA BETWEEN '000020001' AND "
                                 "'000020010'")),
            "0");
  EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM IP_HIS_ALTERACOES WHERE COD_IPT_IHA BETWEEN '000020011' AND "
                                 "'000020020'")),
            "10");
  EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM IP_HIS_ALTERACOES")), QString::number(kLong + 10));
  EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CONVERSOR_EXECUCOES")), "2") << "the refused run records nothing";
}

}  // namespace
