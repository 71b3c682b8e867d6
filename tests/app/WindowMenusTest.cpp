/*
 * Drives the window through its menus and button and checks what a run leaves behind: the title,
 * the database, the settings file, the progress bar, the summary and the saved report. MenuWindow
 * wraps a window and counts its ended runs, which is how a press knows when to stop waiting. The
 * fixture writes two workbooks once for the suite, but resets the table and the settings file
 * before each test, since runs change both. A BoxConfirmer has to be alive during a run, as the
 * closing message is modal.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <utility>
#include <vector>

#include "WindowDriver.h"
#include "app/TFPrincipal.h"
#include "app/WindowFrontEnd.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"

namespace conversor::app {
namespace {

using test::BoxConfirmer;
using test::FileDialogAnswerer;
using test::waitUntil;

// The window as its user drives it: the button, the menus' actions.
class MenuWindow {
 public:
  explicit MenuWindow(const Settings& settings) : window(settings) {
    QObject::connect(&window, &TFPrincipal::runEnded, [this] { ++runsEnded; });
    window.show();
  }

  // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
  // The null is still returned, and the message names the action not found.
  QAction* action(const QString& name) const {
    QAction* found = window.findChild<QAction*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  // Triggers an action that opens a file dialog, and answers it with `path`.
  bool triggerAndAnswer(const QString& actionName, const QString& path) {
    // Created before the trigger, which may not return until the modal dialog is closed. The
    // result tells whether a dialog opened at all.
    FileDialogAnswerer answerer(path);
    action(actionName)->trigger();
    return answerer.answered();
  }
  bool pressAndWait() {
    // Counted before the click, so the same window can be run several times and an earlier run is
    // not taken for this one. The result is false when the wait times out.
    const int before = runsEnded;
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    return waitUntil([&] { return runsEnded > before; });
  }
  QString checkedRoutine() const {
    // Other actions are checkable too, such as the one for simulating. Only an action whose object
    // name is also a routine's name counts; with none checked the result is empty.
    for (QAction* action : window.findChildren<QAction*>())
      if (action->isCheckable() && action->isChecked() && findRoutine(action->objectName())) return action->objectName();
    return {};
  }
  const QProgressBar* progressBar() const { return window.findChild<QProgressBar*>(QStringLiteral("ProgressBar")); }
  // The whole summary: the label shows as much of it as fits.
  QString summary() const { return window.findChild<QLabel*>(QStringLiteral("Resumo"))->toolTip(); }
  QString summaryShown() const { return window.findChild<QLabel*>(QStringLiteral("Resumo"))->text(); }

  TFPrincipal window;
  int runsEnded = 0;
};

class WindowMenus : public test::DatabaseTest {
 protected:
  // The base class's set-up goes first, because the workbooks are written to the database's
  // folder.
  static void SetUpTestSuite() {
    DatabaseTest::SetUpTestSuite();
    // The build's routine and workbook: 14-digit numbers, names in C.
    buildWorkbook_ = database().folder() + QStringLiteral("/Lumeco1.xls");
    test::writeWorkbook(buildWorkbook_, {{QStringLiteral("A2"), QStringLiteral("12345678000190")},
                                         {QStringLiteral("C2"), QStringLiteral("PADARIA SOL")}});
    // Another: 11-digit numbers, names in B.
    otherWorkbook_ = database().folder() + QStringLiteral("/cpf corvelo.xlsx");
    // One number is stored as text and the other as a numeric cell, so both ways of reading a cell
    // are covered. Both are shorter than 11 digits and must come out padded with zeros.
    test::writeWorkbook(otherWorkbook_, {{QStringLiteral("A2"), QStringLiteral("123")},
                                         {QStringLiteral("B2"), QStringLiteral("PADARIA SOL")},
                                         {QStringLiteral("A3"), 4567.0},
                                         {QStringLiteral("B3"), QStringLiteral("MERCADO LUA")}});
  }

  void SetUp() override {
    // Both taxpayers start without a document number, so what an earlier test wrote cannot pass
    // for the result of this one.
    database().exec(QStringLiteral("DELETE FROM GR_CONTRIBUINTES"));
    database().exec(QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) "
                                   "VALUES (1, '1', 'PADARIA SOL')"));
    database().exec(QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) "
                                   "VALUES (1, '2', 'MERCADO LUA')"));
    database().detach();  // the window's run opens the file in this process
    settingsFile_ = database().folder() + QStringLiteral("/conversor.ini");
    QFile file(settingsFile_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Written anew for each test because a choice made in the window is saved to this same file.
    file.write(QStringLiteral("[Conexao]\nDatabase=%1\n\n[Build]\nRoutine=IncluiCPFCNPJCorvelo1\nWorkbook=%2\n")
                   .arg(database().path(), buildWorkbook_)
                   .toUtf8());
  }

  // Gives code=number pairs in order of code, such as 1=00000000123 2=00000004567; a taxpayer
  // without a number ends at the equals sign. It detaches again after reading, so that a run may
  // follow.
  static QString documentNumbers() {
    QStringList numbers;
    for (const QStringList& row :
         database().rows(QStringLiteral("SELECT COD_CNT, CNPJ_CNT FROM GR_CONTRIBUINTES ORDER BY COD_CNT")))
      numbers << row.join(u'=');
    database().detach();
    return numbers.join(u' ');
  }

  static QString buildWorkbook_;
  static QString otherWorkbook_;
  QString settingsFile_;
};

QString WindowMenus::buildWorkbook_;
QString WindowMenus::otherWorkbook_;

const QString kTitle = QStringLiteral("Sistema de Conversão do ZETRA 7");

// The inner block destroys the first window before the settings are read back, so the second one
// can know the choice only from the file.
TEST_F(WindowMenus, ARoutineAndAWorkbookChosenFromTheMenusRunAndAreRemembered) {
  BoxConfirmer boxes;
  {
    MenuWindow window(Settings::load(settingsFile_));
    EXPECT_EQ(window.checkedRoutine(), QStringLiteral("IncluiCPFCNPJCorvelo1"));
    EXPECT_EQ(window.window.windowTitle(), kTitle + QStringLiteral(" - IncluiCPFCNPJCorvelo1 - Lumeco1.xls"));
    EXPECT_FALSE(window.action(QStringLiteral("SalvarRelatorio"))->isEnabled()) << "no run, no report";

    // Both choices differ from the build's, and the pair belongs together: this routine takes
    // 11-digit numbers with names in column B, as the other workbook has them.
    window.action(QStringLiteral("IncluiCPFCNPJCorvelo"))->trigger();
    ASSERT_TRUE(window.triggerAndAnswer(QStringLiteral("AbrirPlanilha"), otherWorkbook_));
    EXPECT_EQ(window.checkedRoutine(), QStringLiteral("IncluiCPFCNPJCorvelo"));
    EXPECT_EQ(window.window.windowTitle(), kTitle + QStringLiteral(" - IncluiCPFCNPJCorvelo - cpf corvelo.xlsx"));

    // Taken before the run, to be compared once the summary has filled the status bar.
    const QSize sizeBefore = window.window.size();
    ASSERT_TRUE(window.pressAndWait());
    // Rows are matched to taxpayers by name: PADARIA SOL is code 1 and gets 123 padded to 11
    // digits, MERCADO LUA is code 2 and gets 4567.
    EXPECT_EQ(documentNumbers(), QStringLiteral("1=00000000123 2=00000004567"));
    ASSERT_EQ(boxes.seen().size(), 1U);
    EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("Quantidade 0"));

    // The bar stands full at the end (the workbook's two data rows), and the
    // run's summary follows it.
    const QProgressBar* bar = window.progressBar();
    EXPECT_EQ(bar->maximum(), 2);
    EXPECT_EQ(bar->value(), 2);
    // The colon and the comma pin the number: 12 updated would not match.
    EXPECT_TRUE(window.summary().contains(QStringLiteral(": 2 updated,"))) << window.summary().toStdString();
    // However long the summary, it shows what fits and leaves the window's size alone.
    QString shown = window.summaryShown();
    // A shortened summary ends in an ellipsis, which the whole one does not have at that place.
    // Without it, what is shown must be the beginning of the whole.
    if (shown.endsWith(u'…')) shown.chop(1);
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_TRUE(window.summary().startsWith(shown)) << shown.toStdString();
    EXPECT_EQ(window.window.size(), sizeBefore);
    EXPECT_TRUE(window.action(QStringLiteral("SalvarRelatorio"))->isEnabled());
  }

  // The choice is the settings' now: the next window starts with it.
  const Settings remembered = Settings::load(settingsFile_);
  EXPECT_EQ(remembered.routine, QStringLiteral("IncluiCPFCNPJCorvelo"));
  EXPECT_EQ(remembered.workbook, otherWorkbook_);
  // Saving the choice must not lose the connection already in the file.
  EXPECT_EQ(remembered.connection.database, database().path());
  MenuWindow next(remembered);
  EXPECT_EQ(next.checkedRoutine(), QStringLiteral("IncluiCPFCNPJCorvelo"));
  EXPECT_EQ(next.window.windowTitle(), kTitle + QStringLiteral(" - IncluiCPFCNPJCorvelo - cpf corvelo.xlsx"));
}

TEST_F(WindowMenus, ASimulatedRunLeavesTheDatabaseAsItWas) {
  BoxConfirmer boxes;
  MenuWindow window(Settings::load(settingsFile_));
  // Read before the run and compared after it; both numbers are still missing at this point.
  const QString before = documentNumbers();
  // Triggering a checkable action flips it, so the second trigger further down turns the
  // simulation off again.
  window.action(QStringLiteral("SimularNaoGravar"))->trigger();
  EXPECT_EQ(window.window.windowTitle(), kTitle + QStringLiteral(" - IncluiCPFCNPJCorvelo1 - Lumeco1.xls (dry run)"));

  ASSERT_TRUE(window.pressAndWait());
  // The run did everything a real one does, the closing message included.
  ASSERT_EQ(boxes.seen().size(), 1U);
  EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("Quantidade 0"));
  EXPECT_EQ(documentNumbers(), before);
  EXPECT_TRUE(window.summary().contains(QStringLiteral("dry run: nothing was written")))
      << window.summary().toStdString();

  // Unchecked, the same press writes.
  window.action(QStringLiteral("SimularNaoGravar"))->trigger();
  ASSERT_TRUE(window.pressAndWait());
  // The build's workbook names PADARIA SOL only, so code 2 stays without a number. This also shows
  // that the dry run before it was not empty for lack of work.
  EXPECT_EQ(documentNumbers(), QStringLiteral("1=12345678000190 2="));
}

// A run has to end first: the save action is disabled until there is a report.
TEST_F(WindowMenus, TheLastRunsReportIsSavedWhereTheUserSays) {
  BoxConfirmer boxes;
  MenuWindow window(Settings::load(settingsFile_));
  ASSERT_TRUE(window.pressAndWait());
  const QString report = database().folder() + QStringLiteral("/relatorio.csv");
  ASSERT_TRUE(window.triggerAndAnswer(QStringLiteral("SalvarRelatorio"), report));
  QFile saved(report);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(saved.readAll());
  // A line holds the key, the outcome and the detail, parted by semicolons; finding these two
  // together shows that the row was saved with its own outcome.
  EXPECT_TRUE(text.contains(QStringLiteral("PADARIA SOL;updated;"))) << text.toStdString();
}

// Rows can take microseconds each: the window hears of them a few times a
// second, not once per row, and always of the last one.
TEST_F(WindowMenus, ProgressReachesTheWindowThrottledAndEndsOnTheLastRow) {
  const QString workbook = database().folder() + QStringLiteral("/tres mil.xls");
  // One cell in row 3001 is enough to make the sheet that long; the rows before it are empty.
  test::writeWorkbook(workbook, {{QStringLiteral("A3001"), QStringLiteral("fim")}});
  // Does nothing for each row, so the rows go by as fast as they can. It is declared before the
  // window, which receives its address, and so outlives it.
  const Routine quick{.name = "TresMilLinhas", .lastRow = 3001, .row = [](RunScope&) {}, .closing = ""};
  Settings settings = Settings::load(settingsFile_);
  settings.workbook = workbook;
  BoxConfirmer boxes;
  TFPrincipal window(settings, &quick);
  int runsEnded = 0;
  QObject::connect(&window, &TFPrincipal::runEnded, [&] { ++runsEnded; });
  auto* frontEnd = window.findChild<WindowFrontEnd*>();
  ASSERT_NE(frontEnd, nullptr);
  std::vector<std::pair<int, int>> heard;
  // Connected before the press, so that the first signal is not missed.
  QObject::connect(frontEnd, &WindowFrontEnd::progressed, [&](int done, int total) { heard.emplace_back(done, total); });
  window.show();

  QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return runsEnded == 1; }));
  ASSERT_FALSE(heard.empty());
  // For 3000 rows this allows fewer than one signal in ten rows. The bound is loose because the
  // throttle goes by time, and a slow machine sends more signals for the same rows.
  EXPECT_LT(heard.size(), 300U) << "one signal every few rows or more: the window's thread is flooded";
  // Rows 2 to 3001 make 3000. Throttling may drop signals in between but not the last, or the bar
  // would stop short of full.
  EXPECT_EQ(heard.back(), std::make_pair(3000, 3000));
  EXPECT_EQ(window.findChild<QProgressBar*>(QStringLiteral("ProgressBar"))->value(), 3000);
}

}  // namespace
}  // namespace conversor::app
