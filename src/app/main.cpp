// conversor-gui [--config FILE]: the conversion workbench's window.

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <cstdio>

#include "app/TFPrincipal.h"
#include "config/Settings.h"
#include "util/Translation.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  // Ties the window to its desktop entry (its icon and name on Wayland).
  QGuiApplication::setDesktopFileName(QStringLiteral("conversor"));
  conversor::installTranslation();

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Sistema de Conversão do ZETRA 7"));
  parser.addHelpOption();
  const QCommandLineOption configOption(QStringLiteral("config"),
                                        QCoreApplication::translate("main", "Settings file (INI) to use."),
                                        QStringLiteral("FILE"));
  parser.addOption(configOption);
  parser.process(application);

  conversor::Settings settings;
  try {
    settings = conversor::Settings::load(parser.value(configOption));
    // Nothing in them stops a run, so they do not hold the window up with a box.
    for (const QString& warning : settings.warnings) std::fprintf(stderr, "%s\n", qUtf8Printable(warning));
  } catch (const conversor::Error& error) {
    QMessageBox::critical(nullptr, QStringLiteral("Sistema de Conversão do ZETRA 7"), error.message());
    return 1;
  }

  conversor::app::TFPrincipal window(std::move(settings));
  window.show();
  return QApplication::exec();
}
