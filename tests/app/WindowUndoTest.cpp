// "Desfazer execução…" from the window: a run chosen from the recent ones
// and confirmed is undone; a record changed since is shown as a conflict
// and nothing is changed.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QInputDialog>
#include <QPushButton>

#include "WindowDriver.h"
#include "app/TFPrincipal.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"

namespace conversor::app {
namespace {

using test::BoxConfirmer;
using test::waitUntil;

// Accepts every run-choosing dialog that opens with its first (newest) run.
class RunChooser {
 public:
  // Polls every 5 ms instead of waiting for a signal, so the dialog gets its answer from inside
  // the event loop while trigger() is still being handled. runThenUndo() reads offered straight
  // after trigger(), with no wait of its own.
  RunChooser() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QInputDialog*>(widget); dialog && dialog->isVisible()) {
          // The choices are copied before accept(), while the dialog still stands. A later dialog
          // would overwrite them.
          offered = dialog->comboBoxItems();
          dialog->accept();
        }
    });
    timer_.start();
  }
  // Stays empty if no dialog ever appeared, which runThenUndo() reports as a failure.
  QStringList offered;

 private:
  QTimer timer_;
};

// Fixture with one taxpayer whose number the run replaces: 'velho' becomes 12345678000190, and an
// undo has to bring 'velho' back.
class WindowUndo : public test::DatabaseTest {
 protected:
  void SetUp() override {
    // number() selects without a WHERE clause, so exactly one row may be left in the table
    // whatever an earlier test did.
    database().exec(QStringLiteral("DELETE FROM GR_CONTRIBUINTES"));
    database().exec(QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT, CNPJ_CNT) "
                                   "VALUES (1, '1', 'PADARIA SOL', 'velho')"));
    // The test's own connection is let go after its work here, in number() and in the conflict
    // test, before the window next uses the same database.
    database().detach();
    const QString workbook = database().folder() + QStringLiteral("/Lumeco1.xls");
    test::writeWorkbook(workbook, {{QStringLiteral("A2"), QStringLiteral("12345678000190")},
                                   {QStringLiteral("C2"), QStringLiteral("PADARIA SOL")}});
    settings_ = database().folder() + QStringLiteral("/conversor.ini");
    QFile file(settings_);
    // A fatal failure in SetUp keeps the test body from running, so no window opens on settings
    // that were not written.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("[Conexao]\nDatabase=%1\n\n[Build]\nRoutine=IncluiCPFCNPJCorvelo1\nWorkbook=%2\n")
                   .arg(database().path(), workbook)
                   .toUtf8());
  }

  static QString number() {
    const QString value = database().value(QStringLiteral("SELECT CNPJ_CNT FROM GR_CONTRIBUINTES"));
    database().detach();
    return value;
  }

  // Runs the build's routine from the window, then asks it to undo the
  // newest run; what the boxes said.
  std::vector<test::SeenBox> runThenUndo(const std::function<void()>& between) {
    TFPrincipal window(Settings::load(settings_));
    int ended = 0;
    QObject::connect(&window, &TFPrincipal::runEnded, [&ended] { ++ended; });
    window.show();
    BoxConfirmer boxes;
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    // EXPECT and not ASSERT: the fatal macros return without a value, which a function returning a
    // vector cannot do.
    EXPECT_TRUE(waitUntil([&] { return ended == 1; }));
    // Shows that the run did replace 'velho'; without this, finding 'velho' after the undo would
    // prove nothing.
    EXPECT_EQ(number(), u"12345678000190"_qs);
    // The run has ended and the undo has not begun: a change made here is one the undo must
    // notice.
    between();
    // Drops the boxes of the run itself, so that the returned list holds only what the undo
    // showed.
    boxes.clear();
    RunChooser chooser;
    window.findChild<QAction*>(QStringLiteral("DesfazerExecucao"))->trigger();
    EXPECT_FALSE(chooser.offered.isEmpty());
    // value(0) gives an empty string for an empty list, so this line fails plainly, without an
    // index out of range, when no dialog came.
    EXPECT_TRUE(chooser.offered.value(0).contains(u"IncluiCPFCNPJCorvelo1"_qs))
        << chooser.offered.join(u"\n"_qs).toStdString();
    return boxes.seen();
  }

  QString settings_;
};

// Two boxes are expected in this order: the question with the number of records, then the outcome.
TEST_F(WindowUndo, AConfirmedUndoTakesTheRunBack) {
  const std::vector<test::SeenBox> seen = runThenUndo([] {});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].icon, QMessageBox::Question);
  EXPECT_TRUE(seen[0].text.contains(u"1 record(s)"_qs)) << seen[0].text.toStdString();
  EXPECT_TRUE(seen[1].text.contains(u"undone"_qs)) << seen[1].text.toStdString();
  EXPECT_EQ(number(), u"velho"_qs);
}

// The single box is the warning, with no question before it. 'outro' must survive: neither the
// run's number nor 'velho' may overwrite it.
TEST_F(WindowUndo, AConflictIsShownAndNothingIsChanged) {
  const std::vector<test::SeenBox> seen = runThenUndo([] {
    database().exec(QStringLiteral("UPDATE GR_CONTRIBUINTES SET CNPJ_CNT = 'outro'"));
    database().detach();
  });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(seen[0].text.contains(u"CNPJ_CNT: the run left 12345678000190, now outro"_qs))
      << seen[0].text.toStdString();
  EXPECT_EQ(number(), u"outro"_qs);
}

}  // namespace
}  // namespace conversor::app
