// The window's "Save failed rows" after the workbook changed: the operator
// saves long after the run, and the rows are copied only from the workbook
// the run read.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QPushButton>

#include "WindowDriver.h"
#include "app/TFPrincipal.h"
#include "support/RefusingSurvey.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"
#include "workbook/Workbook.h"

namespace conversor::app {
namespace {

using test::BoxConfirmer;
using test::waitUntil;

// Runs a survey from a workbook kept in the test database's folder, next to the settings file that
// names them both.
class WindowFailedRows : public test::DatabaseTest {
 protected:
  // A header and rows 2 to 6. Column A holds row - 1 + shift, so row 4 has 3 with shift 0 and
  // 50003 with shift 50000. Column B is a decimal with a comma, such as 2,5, except in row 4,
  // where the text is no number and makes the row fail.
  static std::vector<test::FixtureCell> survey(int shift) {
    std::vector<test::FixtureCell> cells = {{u"A1"_qs, u"INSCRICAO"_qs}, {u"B1"_qs, u"AREA"_qs}};
    for (int row = 2; row <= 6; ++row) {
      cells.push_back({QStringLiteral("A%1").arg(row), double(row - 1 + shift)});
      cells.push_back({QStringLiteral("B%1").arg(row), row == 4 ? u"abc"_qs : QStringLiteral("%1,5").arg(row)});
    }
    return cells;
  }

  // The settings go through a real file, as at the program's start. It is closed before loading
  // because QFile buffers what is written.
  static Settings settings(const QString& workbook) {
    const QString path = database().folder() + QStringLiteral("/conversor.ini");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("[Conexao]\nDatabase=%1\n\n[Build]\nRoutine=RecadastramentoTabirana\nWorkbook=%2\n")
                   .arg(database().path(), workbook)
                   .toUtf8());
    file.close();
    return Settings::load(path);
  }
};

TEST_F(WindowFailedRows, AWorkbookChangedSinceTheRunIsNotCopied) {
  test::seedRefusingSurvey(database());
  const QString workbook = database().folder() + QStringLiteral("/survey.xls");
  test::writeWorkbook(workbook, survey(0));
  database().detach();
  // Must exist before the button is pressed: a message box is modal and would hold the run until
  // someone confirms it.
  BoxConfirmer boxes;
  TFPrincipal window(settings(workbook));
  window.show();
  int ended = 0;
  QObject::connect(&window, &TFPrincipal::runEnded, [&ended] { ++ended; });
  window.findChild<QAction*>(QStringLiteral("SimularNaoGravar"))->setChecked(true);
  QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&ended] { return ended > 0; }));
  // Drops the boxes of the run itself, so that the first one seen below comes from the refused
  // save.
  boxes.clear();

  QFile read(workbook);
  ASSERT_TRUE(read.open(QIODevice::ReadOnly));
  // The exact bytes are kept so that the same content can be put back later.
  const QByteArray asRead = read.readAll();
  read.close();
  // Mended by the operator before the failed rows are saved.
  test::writeWorkbook(workbook, survey(50000));
  const QString saved = database().folder() + QStringLiteral("/failed.xlsx");
  {
    // An answerer serves one dialog only, hence a new one for each save, created before the action
    // opens the dialog.
    test::FileDialogAnswerer answer(saved);
    window.findChild<QAction*>(QStringLiteral("SalvarLinhasComErro"))->trigger();
    EXPECT_TRUE(answer.answered());
  }
  EXPECT_FALSE(QFile::exists(saved));
  ASSERT_TRUE(waitUntil([&boxes] { return !boxes.seen().empty(); }));
  EXPECT_EQ(boxes.seen().front().text,
            QStringLiteral("Cannot write the failed rows to %1: the workbook %2 changed after the run read it; run "
                           "the routine on it again to find its failed rows")
                .arg(saved, workbook));

  // The workbook as the run read it again: its failed row.
  QFile back(workbook);
  // Truncated so that nothing of the changed workbook remains after the old bytes.
  ASSERT_TRUE(back.open(QIODevice::WriteOnly | QIODevice::Truncate));
  back.write(asRead);
  back.close();
  {
    test::FileDialogAnswerer answer(saved);
    window.findChild<QAction*>(QStringLiteral("SalvarLinhasComErro"))->trigger();
  }
  ASSERT_TRUE(QFile::exists(saved));
  // Row 1 is the header, so the only failed row lands in row 2; its column A is 4 - 1 + 0 = 3.
  EXPECT_EQ(Workbook(saved).text(u"A2"_qs), u"3"_qs);
}

}  // namespace
}  // namespace conversor::app
