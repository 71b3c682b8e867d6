#pragma once

// Runs build/conversor as a user would, in a folder of the test's.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace conversor::test {

struct ProgramRun {
  int exitCode = -1;
  QString out;
  QString err;
};

// The program's own texts follow the locale: a test reads them in English
// unless it names another locale.
inline ProgramRun runConversor(const QStringList& arguments, const QString& workingFolder,
                               const QString& locale = QStringLiteral("C.UTF-8")) {
  QProcess process;
  process.setWorkingDirectory(workingFolder);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("CONVERSOR_CONFIG"));
  environment.remove(QStringLiteral("CONVERSOR_DATABASE"));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), workingFolder);
  environment.insert(QStringLiteral("LC_ALL"), locale);
  environment.remove(QStringLiteral("LANGUAGE"));
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(CONVERSOR_BINARY), arguments);
  process.waitForFinished(300000);
  ProgramRun run;
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

}  // namespace conversor::test
