// The pictures of the operator's guide (docs/imagens/), made by the window
// itself in Portuguese, as the operator sees it: a simulation whose failed
// rows opened the table of outcomes, and the window that offers to go on
// after a real run stopped at a row. `make screenshot` writes them into the
// guide's folder ($CONVERSOR_GUIDE_PICTURES); elsewhere they go beside the
// build's programs, so a test run leaves the checkout as it was.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QPushButton>
#include <iostream>
#include <map>

#include "WindowDriver.h"
#include "app/TFPrincipal.h"
#include "support/RefusingSurvey.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"
#include "util/Translation.h"

namespace conversor::app {
namespace {

using test::BoxConfirmer;
using test::waitUntil;

class GuidePictures : public test::DatabaseTest {
 protected:
  // Twelve properties of the survey; rows 4 and 10 are no numbers and the
  // database refuses the area of rows 8 and 13.
  static void SetUpTestSuite() {
    DatabaseTest::SetUpTestSuite();
    test::seedRefusingSurvey(database());
    workbook_ = test::writeRefusingSurveyWorkbook(database().folder() + QStringLiteral("/recadastramento.xls"));
    database().detach();
  }

  void SetUp() override { ASSERT_TRUE(installTranslation(QLocale(QStringLiteral("pt_BR")))); }
  void TearDown() override { installTranslation(QLocale::c()); }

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

  static bool pressAndWait(TFPrincipal& window, bool dryRun) {
    int ended = 0;
    QObject::connect(&window, &TFPrincipal::runEnded, [&ended] { ++ended; });
    window.findChild<QAction*>(QStringLiteral("SimularNaoGravar"))->setChecked(dryRun);
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    return waitUntil([&ended] { return ended > 0; });
  }

  static void save(TFPrincipal& window, const QString& name) {
    QString folder = qEnvironmentVariable("CONVERSOR_GUIDE_PICTURES");
    if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    const QString target = QDir(folder).filePath(name);
    ASSERT_TRUE(window.grab().save(target)) << target.toStdString();
    std::cout << "picture written to " << QDir::cleanPath(target).toStdString() << '\n';
  }

  static QString workbook_;
};

QString GuidePictures::workbook_;

TEST_F(GuidePictures, ScreenshotOfASimulationWithItsOutcomes) {
  BoxConfirmer boxes;
  TFPrincipal window(settings());
  window.show();
  ASSERT_TRUE(pressAndWait(window, true));
  ASSERT_TRUE(window.findChild<QDockWidget*>(QStringLiteral("DockResultados"))->isVisible());
  window.resize(window.width(), window.minimumSizeHint().height() + 260);
  QTest::qWait(50);
  save(window, QStringLiteral("simulacao-resultados.png"));
}

TEST_F(GuidePictures, ScreenshotOfTheOfferToGoOn) {
  BoxConfirmer boxes;
  {
    TFPrincipal window(settings());
    window.show();
    ASSERT_TRUE(pressAndWait(window, false));  // stops at row 4, whose area is no number
  }
  TFPrincipal window(settings());
  window.show();
  ASSERT_TRUE(waitUntil([&] { return window.offersToContinue(); }));
  QTest::qWait(50);
  save(window, QStringLiteral("continuar-de-onde-parou.png"));
}

}  // namespace
}  // namespace conversor::app
