// The window's table of the last run's outcomes, after a simulation of a
// survey with failing rows: its counts are the summary's, its filter shows
// the rows of one outcome, its search, sorting and copying; and the failed
// rows saved as a workbook.

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QToolButton>
#include <iostream>
#include <map>
#include <set>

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

class WindowOutcomes : public test::DatabaseTest {
 protected:
  // Twelve properties: odd ones with a built area, even ones without,
  // property 5 with two. Rows 4 and 10 are not numbers; the database
  // refuses the area of rows 8 and 13.
  static void SetUpTestSuite() {
    DatabaseTest::SetUpTestSuite();
    test::seedRefusingSurvey(database());
    workbook_ = test::writeRefusingSurveyWorkbook(database().folder() + QStringLiteral("/survey.xls"));
    database().detach();
  }

  static Settings settings() {
    const QString path = database().folder() + QStringLiteral("/conversor.ini");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("[Conexao]\nDatabase=%1\n\n[Build]\nRoutine=RecadastramentoTabirana\nWorkbook=%2\n")
                   .arg(database().path(), workbook_)
                   .toUtf8());
    file.close();
    return Settings::load(path);
  }

  static QString areas() {
    QStringList lines;
    for (const QStringList& row :
         database().rows(u"select COD_IPT_ARE, MEDIDA_ARE from IP_CAD_AREAS order by COD_ARE"_qs))
      lines << row.join(u'=');
    return lines.join(u' ');
  }

  // Simulates the survey in the window, as the user would.
  static bool simulate(TFPrincipal& window) {
    int ended = 0;
    QObject::connect(&window, &TFPrincipal::runEnded, [&ended] { ++ended; });
    window.findChild<QAction*>(QStringLiteral("SimularNaoGravar"))->setChecked(true);
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    return waitUntil([&ended] { return ended > 0; });
  }

  static QString workbook_;
};

QString WindowOutcomes::workbook_;

TEST_F(WindowOutcomes, TheTableCountsFiltersSearchesSortsAndCopiesTheRunsOutcomes) {
  const QString before = areas();
  BoxConfirmer boxes;
  TFPrincipal window(settings());
  window.show();
  auto* dock = window.findChild<QDockWidget*>(QStringLiteral("DockResultados"));
  ASSERT_NE(dock, nullptr);
  EXPECT_FALSE(dock->isVisible());
  ASSERT_TRUE(simulate(window));
  EXPECT_EQ(areas(), before);

  // Rows failed in the simulation: the table opens on them by itself.
  EXPECT_TRUE(dock->isVisible());
  auto* filterBox = window.findChild<QComboBox*>(QStringLiteral("FiltroResultado"));
  auto* table = window.findChild<QTableView*>(QStringLiteral("TabelaResultados"));
  ASSERT_NE(filterBox, nullptr);
  ASSERT_NE(table, nullptr);
  QAbstractItemModel* shown = table->model();
  EXPECT_EQ(filterBox->currentText(), u"failed (4)"_qs);
  EXPECT_EQ(shown->rowCount(), 4);
  filterBox->setCurrentIndex(0);
  // Closed and opened again from the status bar.
  auto* button = window.findChild<QToolButton*>(QStringLiteral("BotaoResultados"));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(dock->isVisible());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(dock->isVisible());

  // The summary's counts, from the status bar: "12 rows: 3 updated, ...".
  const QString summary = window.findChild<QLabel*>(QStringLiteral("Resumo"))->toolTip();
  std::map<QString, int> counts;
  const QRegularExpression count(QStringLiteral("(\\d+) ([a-z ]+?)(?=[,;])"));
  for (auto match = count.globalMatch(summary.section(u':', 1)); match.hasNext();) {
    const auto m = match.next();
    if (m.captured(1).toInt() > 0) counts[m.captured(2)] = m.captured(1).toInt();
  }
  ASSERT_EQ(counts[u"failed"_qs], 4) << summary.toStdString();
  EXPECT_EQ(filterBox->itemText(0), u"All (12)"_qs);
  EXPECT_EQ(shown->rowCount(), 12);
  ASSERT_EQ(filterBox->count(), int(counts.size()) + 1) << summary.toStdString();
  for (int i = 1; i < filterBox->count(); ++i) {
    const QString item = filterBox->itemText(i);
    const QString word = item.left(item.lastIndexOf(u" ("_qs));
    EXPECT_EQ(item, QStringLiteral("%1 (%2)").arg(word).arg(counts[word])) << summary.toStdString();
    // The filter keeps exactly the rows of that outcome.
    filterBox->setCurrentIndex(i);
    EXPECT_EQ(shown->rowCount(), counts[word]) << word.toStdString();
    for (int row = 0; row < shown->rowCount(); ++row) EXPECT_EQ(shown->index(row, 2).data().toString(), word);
  }

  filterBox->setCurrentIndex(filterBox->findText(u"failed (4)"_qs));
  std::set<int> failedRows;
  for (int row = 0; row < shown->rowCount(); ++row) failedRows.insert(shown->index(row, 0).data().toInt());
  EXPECT_EQ(failedRows, (std::set<int>{4, 8, 10, 13}));

  // Sorted by row, last first; then searched in the detail.
  table->sortByColumn(0, Qt::DescendingOrder);
  EXPECT_EQ(shown->index(0, 0).data().toInt(), 13);
  window.findChild<QLineEdit*>(QStringLiteral("BuscaResultado"))->setText(u"AREA REFUSED"_qs);
  ASSERT_EQ(shown->rowCount(), 2);
  EXPECT_EQ(shown->index(1, 0).data().toInt(), 8);

  table->selectAll();
  table->findChild<QAction*>(QStringLiteral("CopiarResultados"))->trigger();
  const QStringList copied = QApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(copied.size(), 2);
  EXPECT_TRUE(copied[0].startsWith(u"13\t000000012\tfailed\t"_qs)) << copied[0].toStdString();

  // The failed rows, as a workbook.
  const QString saved = database().folder() + QStringLiteral("/failed.xlsx");
  test::FileDialogAnswerer answer(saved);
  window.findChild<QAction*>(QStringLiteral("SalvarLinhasComErro"))->trigger();
  EXPECT_TRUE(answer.answered());
  const Workbook failed(saved);
  EXPECT_EQ(failed.sheet().lastRow(), 5);
  EXPECT_EQ(failed.text(u"C1"_qs), u"Motivo"_qs);
  EXPECT_EQ(failed.text(u"B3"_qs), u"666"_qs);
}

TEST_F(WindowOutcomes, Screenshot) {
  QString target = qEnvironmentVariable("CONVERSOR_OUTCOMES_SCREENSHOT");
  if (target.isEmpty()) target = QCoreApplication::applicationDirPath() + QStringLiteral("/../conversor-outcomes.png");
  BoxConfirmer boxes;
  TFPrincipal window(settings());
  window.show();
  ASSERT_TRUE(simulate(window));
  // The simulation's failed rows opened the table by itself.
  ASSERT_TRUE(window.findChild<QDockWidget*>(QStringLiteral("DockResultados"))->isVisible());
  window.resize(window.width(), window.minimumSizeHint().height() + 260);
  QTest::qWait(50);
  ASSERT_TRUE(window.grab().save(target)) << target.toStdString();
  std::cout << "window written to " << QFileInfo(target).canonicalFilePath().toStdString() << '\n';
}

}  // namespace
}  // namespace conversor::app
