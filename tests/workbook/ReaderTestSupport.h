#pragma once

// What the reader tests do alike: write a file, run a fixture script, list a
// sheet's texts, and take the message of a workbook that will not open.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <map>
#include <string>

#include "workbook/Workbook.h"
#include "workbook/InflateLimit.h"

namespace conversor::test {

// Writes `bytes` to `path` (replacing what is there) and returns the path.
inline QString writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    ADD_FAILURE() << "cannot write " << path.toStdString();
  return path;
}

// Runs the fixture script tests/workbook/fixtures/`script` to write its files
// into `folder`; fails the calling test when it does not succeed.
inline void runFixtureScript(const char* script, const QString& folder) {
  QProcess python;
  python.start(QStringLiteral(DEBIAN_PYTHON),
               {QStringLiteral(CONVERSOR_SOURCE_DIR "/tests/workbook/fixtures/") + QString::fromLatin1(script), folder});
  ASSERT_TRUE(python.waitForFinished(60000)) << script;
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

// Every non-empty cell as address -> text, as `conversor cells` lists them.
inline std::map<std::string, std::string> cellTexts(const Workbook& workbook) {
  std::map<std::string, std::string> out;
  const Sheet& sheet = workbook.sheet();
  for (int row = 1; row <= sheet.lastRow(); ++row)
    for (int column = 0; column < sheet.columnCount(row); ++column) {
      const QString text = workbook.text(row, column);
      if (!text.isEmpty()) out[CellAddress{row, column}.toString().toStdString()] = text.toStdString();
    }
  return out;
}

// The message of the WorkbookError that opening `path` raises, or "(opened)".
inline QString openError(const QString& path) {
  try {
    Workbook workbook(path);
  } catch (const WorkbookError& e) {
    return e.message();
  }
  return QStringLiteral("(opened)");
}

// Opening `path` is refused with a message that names the file and holds
// `reason`.
inline void expectRefused(const QString& path, const char* reason) {
  const QString message = openError(path);
  EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot open workbook %1: ").arg(path))) << message.toStdString();
  EXPECT_TRUE(message.contains(QString::fromUtf8(reason))) << message.toStdString();
}

// While it lives, a part of a package may inflate far (as a zip bomb does)
// only to 1 MiB, so that a fixture of a few megabytes shows the refusal.
class LowInflateFloor {
 public:
  LowInflateFloor() : kept_(xml::inflateLimit()) { xml::inflateLimit().floor = 1 << 20; }
  ~LowInflateFloor() { xml::inflateLimit() = kept_; }
  LowInflateFloor(const LowInflateFloor&) = delete;
  LowInflateFloor& operator=(const LowInflateFloor&) = delete;

 private:
  xml::InflateLimit kept_;
};

}  // namespace conversor::test
