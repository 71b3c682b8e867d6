#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <atomic>
#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>

#include "WindowDriver.h"
#include "app/TFPrincipal.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"
#include "workbook/Workbook.h"

namespace conversor::app {
namespace {

using test::BoxConfirmer;
using test::waitUntil;

// The window as the user sees it, with a count of the runs that ended.
class Window {
 public:
  explicit Window(const Settings& settings, const Routine* routine = nullptr) : window(settings, routine) {
    QObject::connect(&window, &TFPrincipal::runEnded, [this] { ++runsEnded; });
    window.show();
  }

  QString text(const char* name) const { return window.findChild<QLabel*>(QLatin1String(name))->text(); }
  QStringList listLines() const {
    QStringList lines;
    const auto* list = window.findChild<QListWidget*>(QStringLiteral("ListBox1"));
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
  }
  void press() { QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton); }
  // Presses "Converte" and waits until the run and its last box are over.
  bool pressAndWait() {
    const int before = runsEnded;
    press();
    return waitUntil([&] { return runsEnded > before; });
  }

  TFPrincipal window;
  int runsEnded = 0;
};

// A gate that a test routine waits at until the test opens it.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  std::atomic<int> arrivals{0};

  void wait() {
    ++arrivals;
    std::unique_lock lock(mutex);
    opened.wait(lock, [this] { return open; });
  }
  void release() {
    {
      const std::lock_guard lock(mutex);
      open = true;
    }
    opened.notify_all();
  }
};

class WindowRun : public test::DatabaseTest {
 protected:
  static void SetUpTestSuite() {
    DatabaseTest::SetUpTestSuite();
    workbook_ = database().folder() + QStringLiteral("/Lumeco1.xls");
    test::writeWorkbook(workbook_, {
                                       {QStringLiteral("A2"), QStringLiteral("12345678000190")},
                                       {QStringLiteral("C2"), QStringLiteral("PADARIA SOL")},
                                       {QStringLiteral("A3"), 191.0},
                                       {QStringLiteral("C3"), QStringLiteral("  MERCADO LUA ")},
                                       {QStringLiteral("C4"), QStringLiteral("NINGUEM")},
                                       {QStringLiteral("A99"), QStringLiteral("77")},
                                       {QStringLiteral("C99"), QStringLiteral("ULTIMO")},
                                       {QStringLiteral("A100"), QStringLiteral("88")},
                                       {QStringLiteral("C100"), QStringLiteral("DEPOIS")},
                                   });
  }

  void SetUp() override {
    database().exec(QStringLiteral("DELETE FROM GR_CONTRIBUINTES"));
    const char* taxpayers[][4] = {
        {"1", "1", "PADARIA SOL", nullptr}, {"1", "2", "MERCADO LUA", nullptr}, {"2", "3", "PADARIA SOL", nullptr},
        {"1", "4", "NINGUEM", "X"},         {"1", "5", "ULTIMO", nullptr},      {"1", "6", "DEPOIS", nullptr},
    };
    for (const auto& t : taxpayers) {
      database().exec(
          QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT, CNPJ_CNT) VALUES (?, ?, ?, ?)"),
          {QString::fromLatin1(t[0]).toInt(), QString::fromLatin1(t[1]), QString::fromLatin1(t[2]),
           t[3] ? db::Param(QString::fromLatin1(t[3])) : db::Param(nullptr)});
    }
  }

  // The settings file as a user writes it.
  static Settings settingsWith(const QString& databasePath, const QString& routine, const QString& workbook) {
    const QString path = database().folder() + QStringLiteral("/conversor.ini");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("[Conexao]\nDatabase=%1\n\n[Build]\nRoutine=%2\nWorkbook=%3\n")
                   .arg(databasePath, routine, workbook)
                   .toUtf8());
    file.close();
    return Settings::load(path);
  }
  static Settings buildSettings() {
    return settingsWith(database().path(), QStringLiteral("IncluiCPFCNPJCorvelo1"), workbook_);
  }

  static QString documentNumbers() {
    QStringList numbers;
    for (const QStringList& row : database().rows(
             QStringLiteral("SELECT COD_CNT, CNPJ_CNT FROM GR_CONTRIBUINTES ORDER BY COD_CNT")))
      numbers << row.join(u'=');
    return numbers.join(u' ');
  }

  static QString workbook_;
};

QString WindowRun::workbook_;

const QString kAfterRun = QStringLiteral("1=12345678000190 2=00000000000191 3= 4=X 5=00000000000077 6=");

TEST_F(WindowRun, PressingTheButtonRunsTheBuildRoutineAndPressingAgainRunsItAgain) {
  BoxConfirmer boxes;
  Window window(buildSettings());

  ASSERT_TRUE(window.pressAndWait());
  EXPECT_EQ(documentNumbers(), kAfterRun);
  EXPECT_EQ(window.text("Label1"), QStringLiteral("99"));
  // Row 100 lies past the routine's last row: asked first (and gone on
  // from), then said in the list and the summary.
  ASSERT_EQ(boxes.seen().size(), 2U);
  EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Question);
  EXPECT_TRUE(boxes.seen()[0].text.startsWith(
      QStringLiteral("1 non-empty row lies past row 99, the last this routine reads: it will not be read")))
      << boxes.seen()[0].text.toStdString();
  EXPECT_EQ(boxes.seen()[1].text, QStringLiteral("Quantidade 0"));
  EXPECT_EQ(boxes.seen()[1].icon, QMessageBox::NoIcon);
  EXPECT_FALSE(window.window.running());

  // The second run starts from the first row again and sees what the
  // database holds now.
  database().exec(QStringLiteral("UPDATE GR_CONTRIBUINTES SET CNPJ_CNT = NULL WHERE COD_CNT IN ('1', '5')"));
  ASSERT_TRUE(window.pressAndWait());
  EXPECT_EQ(documentNumbers(), kAfterRun);
  EXPECT_EQ(window.text("Label1"), QStringLiteral("99"));
  ASSERT_EQ(boxes.seen().size(), 4U);
  EXPECT_EQ(boxes.seen()[3].text, QStringLiteral("Quantidade 0"));
}

QString errorOpening(const QString& workbook) {
  try {
    Workbook opened(workbook);
  } catch (const Error& error) {
    return error.message();
  }
  return {};
}

TEST_F(WindowRun, AMissingWorkbookShowsTheErrorBoxAndTheWindowIsIdleAgain) {
  const QString missing = database().folder() + QStringLiteral("/nao-existe.xls");
  const QString expected = errorOpening(missing);
  ASSERT_FALSE(expected.isEmpty());

  BoxConfirmer boxes;
  Window window(settingsWith(database().path(), QStringLiteral("IncluiCPFCNPJCorvelo1"), missing));
  ASSERT_TRUE(window.pressAndWait());
  ASSERT_EQ(boxes.seen().size(), 1U);
  EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes.seen()[0].text, expected);
  EXPECT_FALSE(window.window.running());
  EXPECT_EQ(window.text("Label1"), QStringLiteral("0"));

  // Idle: the button runs again.
  ASSERT_TRUE(window.pressAndWait());
  EXPECT_EQ(boxes.seen().size(), 2U);
}

TEST_F(WindowRun, AnUnknownRoutineNameShowsTheErrorBox) {
  BoxConfirmer boxes;
  Window window(settingsWith(database().path(), QStringLiteral("NaoExiste"), workbook_));
  ASSERT_TRUE(window.pressAndWait());
  ASSERT_EQ(boxes.seen().size(), 1U);
  EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(boxes.seen()[0].text.contains(QStringLiteral("NaoExiste")));
}

// The database is reached at the first statement, not when the window opens.
TEST_F(WindowRun, AnUnreachableDatabaseShowsOnlyWhenARunSendsItsFirstStatement) {
  const QString nowhere = database().folder() + QStringLiteral("/nenhuma/pasta/ZETRADADOS.FDB");
  QString expected;
  {
    db::ConnectionSettings settings = database().settings();
    settings.database = nowhere;
    db::Connection connection(settings);
    try {
      connection.attach();
    } catch (const Error& error) {
      expected = error.message();
    }
  }
  ASSERT_FALSE(expected.isEmpty());

  BoxConfirmer boxes;
  Window window(settingsWith(nowhere, QStringLiteral("IncluiCPFCNPJCorvelo1"), workbook_));
  QTest::qWait(50);
  EXPECT_TRUE(boxes.seen().empty()) << "the window must open without reaching the database";
  ASSERT_TRUE(window.pressAndWait());
  ASSERT_EQ(boxes.seen().size(), 1U);
  EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes.seen()[0].text, expected);
}

TEST_F(WindowRun, AFailingRowEndsTheRunWithLabel1OnThatRow) {
  const Routine failing{.name = "FalhaNaLinha57",
                        .lastRow = 99,
                        .row = [](RunScope& run) {
                          if (run.row() == 57) throw ConversionError(QStringLiteral("'x' is not a valid number"));
                        }};
  BoxConfirmer boxes;
  Window window(buildSettings(), &failing);
  ASSERT_TRUE(window.pressAndWait());
  // The question about row 100, past the routine's last, then the error.
  ASSERT_EQ(boxes.seen().size(), 2U) << "no closing message after an error";
  EXPECT_EQ(boxes.seen()[1].icon, QMessageBox::Critical);
  // The error's own text, with where it happened.
  EXPECT_EQ(boxes.seen()[1].text, QStringLiteral("'x' is not a valid number (row 57 of %1)").arg(workbook_));
  EXPECT_EQ(window.text("Label1"), QStringLiteral("57"));
}

TEST_F(WindowRun, AMessageInTheMiddleOfARunWaitsForTheUser) {
  const Routine asking{.name = "PerguntaNoMeio",
                       .source = RowSource::None,
                       .row =
                           [](RunScope& run) {
                             run.ui.setLabel(Label::Label5, QStringLiteral("antes"));
                             run.ui.showMessage(QStringLiteral("Código da dívida: 7"));
                             run.ui.setLabel(Label::Label2, QStringLiteral("2021/000123"));
                             run.ui.setLabel(Label::Label4, QStringLiteral("1522"));
                             run.ui.addListLine(QStringLiteral("primeira linha"));
                             run.ui.addListLine(QStringLiteral("segunda linha"));
                             run.ui.setLabel(Label::Label5, QStringLiteral("depois"));
                           },
                       .closing = ""};
  // What the window shows while the box is open and the run waits for it.
  bool runningMeanwhile = false;
  QString label5Meanwhile;
  QStringList linesMeanwhile;
  BoxConfirmer boxes;
  Window window(buildSettings(), &asking);
  boxes.beforeConfirm = [&](QMessageBox*) {
    QTest::qWait(300);
    runningMeanwhile = window.window.running();
    label5Meanwhile = window.text("Label5");
    linesMeanwhile = window.listLines();
  };
  window.press();

  ASSERT_TRUE(waitUntil([&] { return window.runsEnded == 1; }));
  ASSERT_EQ(boxes.seen().size(), 1U);
  EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("Código da dívida: 7"));
  EXPECT_TRUE(runningMeanwhile);
  EXPECT_EQ(label5Meanwhile, QStringLiteral("antes"));
  EXPECT_TRUE(linesMeanwhile.isEmpty());
  EXPECT_EQ(window.text("Label5"), QStringLiteral("depois"));
  EXPECT_EQ(window.text("Label2"), QStringLiteral("2021/000123"));
  EXPECT_EQ(window.text("Label4"), QStringLiteral("1522"));
  EXPECT_EQ(window.listLines(), QStringList({QStringLiteral("primeira linha"), QStringLiteral("segunda linha")}));
  // A label takes the size of its new text.
  const auto* label4 = window.window.findChild<QLabel*>(QStringLiteral("Label4"));
  EXPECT_EQ(label4->size(), label4->sizeHint());
}

// The list box keeps the lines of earlier runs, and a routine that counts
// them sees those too.
TEST_F(WindowRun, TheListBoxLinesOfEarlierRunsCount) {
  const Routine listing{.name = "ContaLinhas",
                        .source = RowSource::None,
                        .row =
                            [](RunScope& run) {
                              run.ui.addListLine(QStringLiteral("não encontrado"));
                              run.setCount(run.ui.listLineCount());
                            },
                        .closing = " Total de processos não encontrados '%1' "};
  BoxConfirmer boxes;
  Window window(buildSettings(), &listing);
  ASSERT_TRUE(window.pressAndWait());
  ASSERT_TRUE(window.pressAndWait());
  ASSERT_EQ(boxes.seen().size(), 2U);
  EXPECT_EQ(boxes.seen()[0].text, QStringLiteral(" Total de processos não encontrados '1' "));
  EXPECT_EQ(boxes.seen()[1].text, QStringLiteral(" Total de processos não encontrados '2' "));
  EXPECT_EQ(window.listLines().size(), 2);
}

TEST_F(WindowRun, TheButtonStartsNoSecondRunWhileOneGoesOn) {
  Gate gate;
  const Routine waiting{.name = "EsperaNoPortao",
                        .source = RowSource::None,
                        .row = [&gate](RunScope&) { gate.wait(); },
                        .closing = ""};
  BoxConfirmer boxes;
  Window window(buildSettings(), &waiting);
  // Whatever fails below, the window must not wait for a run stuck at the gate.
  const std::unique_ptr<Gate, void (*)(Gate*)> opener(&gate, [](Gate* g) { g->release(); });
  window.press();
  ASSERT_TRUE(waitUntil([&gate] { return gate.arrivals == 1; }));
  window.press();
  window.press();
  QTest::qWait(100);
  EXPECT_EQ(gate.arrivals, 1);
  EXPECT_FALSE(window.window.close()) << "the window closed while its run went on";
  gate.release();
  ASSERT_TRUE(waitUntil([&] { return window.runsEnded == 1; }));

  ASSERT_TRUE(window.pressAndWait());
  EXPECT_EQ(gate.arrivals, 2);
  EXPECT_EQ(window.runsEnded, 2);
  EXPECT_TRUE(boxes.seen().empty());
}

// Closing the program while a run still goes on must not hang it: a message
// that the run shows afterwards has no window left to wait for.
TEST_F(WindowRun, AWindowGoingAwayDoesNotWaitForAMessageNobodyCanConfirm) {
  Gate gate;
  const Routine late{.name = "MensagemTardia",
                     .source = RowSource::None,
                     .row =
                         [&gate](RunScope& run) {
                           gate.wait();
                           run.ui.showMessage(QStringLiteral("ninguém vê"));
                           run.ui.setLabel(Label::Label5, QStringLiteral("fim"));
                         }};
  auto window = std::make_unique<Window>(buildSettings(), &late);
  window->press();
  ASSERT_TRUE(waitUntil([&gate] { return gate.arrivals == 1; }));
  gate.release();
  window.reset();
  EXPECT_EQ(BoxConfirmer::openBox(), nullptr);
}

// After a run that ended by an error, the window offers to go on from the
// failing row, and says how; going on does not redo the rows before it. A
// workbook mended since is gone on over once the user confirms.
TEST_F(WindowRun, AStoppedRunIsContinuedFromWhereItStopped) {
  std::atomic<bool> failAtFive{true};
  const Routine resumable{.name = "TestResumable",
                          .lastRow = 8,
                          .row = [&failAtFive](RunScope& run) {
                            // A row done twice would meet its own key.
                            run.db.execute(QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, "
                                                          "NOME_CNT) VALUES (9, ?, ?)"),
                                           {QStringLiteral("R%1").arg(run.row()),
                                            run.row() == 5 && failAtFive ? QString(5000, u'x') : QString()});
                          },
                          .closing = ""};
  const QString workbook = database().folder() + QStringLiteral("/resumable.xls");
  test::writeWorkbook(workbook, {{QStringLiteral("A2"), 1.0}});
  BoxConfirmer boxes;
  Window window(settingsWith(database().path(), QStringLiteral("IncluiCPFCNPJCorvelo1"), workbook), &resumable);
  auto* continueButton = window.window.findChild<QPushButton*>(QStringLiteral("ButtonContinuar"));
  ASSERT_NE(continueButton, nullptr);
  EXPECT_EQ(continueButton->text(), QStringLiteral("Continue where it stopped"));
  auto continueAndWait = [&] {
    const int before = window.runsEnded;
    QTest::mouseClick(continueButton, Qt::LeftButton);
    return waitUntil([&] { return window.runsEnded > before; });
  };

  QString howToGoOn;
  boxes.beforeConfirm = [&howToGoOn](QMessageBox* box) { howToGoOn = box->informativeText(); };
  ASSERT_TRUE(window.pressAndWait());
  boxes.beforeConfirm = nullptr;
  ASSERT_EQ(boxes.seen().size(), 1U);
  EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(howToGoOn.contains(QStringLiteral("Fix row 5"))) << howToGoOn.toStdString();
  ASSERT_TRUE(waitUntil([&] { return window.window.offersToContinue(); }));
  EXPECT_TRUE(continueButton->toolTip().contains(QStringLiteral("row 5"))) << continueButton->toolTip().toStdString();

  // Unchanged, it fails again at the same row, having redone nothing.
  ASSERT_TRUE(continueAndWait());
  ASSERT_EQ(boxes.seen().size(), 2U);
  EXPECT_EQ(boxes.seen()[1].icon, QMessageBox::Critical) << boxes.seen()[1].text.toStdString();
  ASSERT_TRUE(waitUntil([&] { return window.window.offersToContinue(); }));

  failAtFive = false;
  test::writeWorkbook(workbook, {{QStringLiteral("A2"), 2.0}});
  window.window.close();  // a check of the offer runs when the window opens
  Window reopened(settingsWith(database().path(), QStringLiteral("IncluiCPFCNPJCorvelo1"), workbook), &resumable);
  auto* reopenedButton = reopened.window.findChild<QPushButton*>(QStringLiteral("ButtonContinuar"));
  ASSERT_TRUE(waitUntil([&] { return reopened.window.offersToContinue(); }));
  EXPECT_TRUE(reopenedButton->toolTip().contains(QStringLiteral("has changed")))
      << reopenedButton->toolTip().toStdString();
  boxes.clear();
  int offersChecked = 0;
  QObject::connect(&reopened.window, &TFPrincipal::resumeOfferChecked, [&offersChecked] { ++offersChecked; });
  const int before = reopened.runsEnded;
  QTest::mouseClick(reopenedButton, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return reopened.runsEnded > before; }));
  ASSERT_EQ(boxes.seen().size(), 1U) << "the question, and no error";
  EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Question);
  EXPECT_TRUE(boxes.seen()[0].text.contains(QStringLiteral("from row 5"))) << boxes.seen()[0].text.toStdString();
  EXPECT_EQ(database().value(QStringLiteral("SELECT LIST(COD_CNT, ' ') FROM (SELECT COD_CNT FROM GR_CONTRIBUINTES "
                                            "WHERE COD_EMP_CNT = 9 ORDER BY COD_CNT)")),
            QStringLiteral("R2 R3 R4 R5 R6 R7 R8"));
  // Finished: the look in the log after the run finds nothing to go on from.
  ASSERT_TRUE(waitUntil([&] { return offersChecked > 0; }));
  EXPECT_FALSE(reopened.window.offersToContinue()) << reopenedButton->toolTip().toStdString();
}

// `make screenshot`: the window after a run of the build's routine, written
// beside the build's programs (or to $CONVERSOR_SCREENSHOT) for a person to
// look at.
TEST_F(WindowRun, Screenshot) {
  QString target = qEnvironmentVariable("CONVERSOR_SCREENSHOT");
  if (target.isEmpty()) target = QCoreApplication::applicationDirPath() + QStringLiteral("/../conversor-window.png");

  BoxConfirmer boxes;
  Window window(buildSettings());
  ASSERT_TRUE(window.pressAndWait());
  ASSERT_EQ(boxes.seen().size(), 2U) << "the question about row 100, then the closing message";

  ASSERT_TRUE(window.window.grab().save(target)) << target.toStdString();
  const QImage written(target);
  EXPECT_EQ(written.size(), window.window.size());
  std::cout << "window written to " << QFileInfo(target).canonicalFilePath().toStdString() << '\n';
}

// Index statistics gone stale are said among the window's own notes, before
// the rows, where the operator reads them (not on a terminal the window has
// none of); the routine's list stays its own.
TEST_F(WindowRun, StaleIndexStatisticsAreAmongTheWindowsNotes) {
  database().exec(QStringLiteral("execute block as declare i integer = 100; begin while (i < 1300) do begin "
                                 "insert into GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) "
                                 "values (1, :i, 'CONTRIBUINTE ' || :i); i = i + 1; end end"));
  database().detach();
  BoxConfirmer boxes;
  Window window(buildSettings());
  ASSERT_TRUE(window.pressAndWait());
  const QStringList lines = window.listLines();
  EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("SET STATISTICS INDEX IX_GR_CONTRIBUINTES_NOME;")))
      << lines.join(u'\n').toStdString();
  // The run went on to its rows.
  EXPECT_TRUE(documentNumbers().startsWith(QStringLiteral("1=12345678000190 "))) << documentNumbers().toStdString();
}

}  // namespace
}  // namespace conversor::app
