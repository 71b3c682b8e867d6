#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <iostream>

#include "WindowDriver.h"
#include "app/TFPrincipal.h"
#include "util/BuildInfo.h"
#include "util/Translation.h"

namespace conversor::app {
namespace {

using test::BoxConfirmer;

// "Ajuda" > "Sobre" says which build this is, under the window's icon. Also
// `make screenshot`: the box in Portuguese, written beside the build's
// programs for a person to look at.
TEST(AboutBox, Screenshot) {
  ASSERT_TRUE(installTranslation(QLocale(QStringLiteral("pt_BR"))));
  QTemporaryDir folder;
  Settings settings;
  settings.connection.database = folder.filePath(QStringLiteral("none.fdb"));  // the window opens no database
  QImage shot;
  BoxConfirmer boxes;
  boxes.beforeConfirm = [&shot](QMessageBox* box) { shot = box->grab().toImage(); };
  {
    TFPrincipal window(settings);
    window.show();
    EXPECT_FALSE(window.windowIcon().pixmap(48).isNull()) << "no window icon";
    auto* about = window.findChild<QAction*>(QStringLiteral("Sobre"));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), QStringLiteral("&Sobre…"));
    about->trigger();
  }
  installTranslation(QLocale::c());

  ASSERT_EQ(boxes.seen().size(), 1U);
  const QString text = boxes.seen()[0].text;
  EXPECT_TRUE(text.contains(QStringLiteral("Versão %1, compilada a partir do commit %2")
                                .arg(QLatin1StringView(buildVersion()), QLatin1StringView(buildCommit()))))
      << text.toStdString();
  EXPECT_EQ(QLatin1StringView(buildVersion()), QLatin1StringView(CONVERSOR_VERSION));

  const QString target = QCoreApplication::applicationDirPath() + QStringLiteral("/../conversor-sobre.png");
  ASSERT_FALSE(shot.isNull());
  ASSERT_TRUE(shot.save(target)) << target.toStdString();
  std::cout << "\"Sobre\" box written to " << QFileInfo(target).canonicalFilePath().toStdString() << '\n';
}

}  // namespace
}  // namespace conversor::app
