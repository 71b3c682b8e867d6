// What the workbook is before it is read: a regular file (not a pipe, a
// device or a folder), found by its name's bytes whatever their encoding.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "ReaderTestSupport.h"
#include "workbook/FileName.h"
#include "workbook/Workbook.h"

namespace conversor {
namespace {

using test::expectRefused;

TEST(WorkbookFile, WhatIsNotARegularFileIsRefusedBeforeAnyRead) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fifo = dir.filePath(QStringLiteral("survey.csv"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // A writer holds the pipe with a row in it: reading it would take the row,
  // and a second open would wait for ever.
  const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  const std::string row = "INSCRICAO;AREA\n1;45\n";
  ASSERT_EQ(::write(writer, row.data(), row.size()), static_cast<ssize_t>(row.size()));
  expectRefused(fifo, "it is a named pipe (FIFO), not a regular file");
  char back[64] = {};
  EXPECT_EQ(::read(writer, back, sizeof back), static_cast<ssize_t>(row.size())) << "the pipe was read";
  ::close(writer);

  expectRefused(QStringLiteral("/dev/zero"), "it is a device, not a regular file");
  expectRefused(dir.path(), "it is a folder");
  // Links are followed: to a device, refused; to a regular file, read.
  const QString toDevice = dir.filePath(QStringLiteral("zero.xlsx"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), toDevice));
  expectRefused(toDevice, "it is a device, not a regular file");
  const QString real = test::writeFile(dir.filePath(QStringLiteral("real.csv")), "A;B\n1;2\n");
  const QString toReal = dir.filePath(QStringLiteral("link.csv"));
  ASSERT_TRUE(QFile::link(real, toReal));
  EXPECT_EQ(Workbook(toReal).text(2, 1), QStringLiteral("2"));
}

TEST(WorkbookFile, ANameThatIsNotUtf8IsFoundByItsBytes) {
  // Names as the system gives them, and the text they read as.
  const struct {
    QByteArray bytes;
    QString name;
  } cases[] = {
      {"plain.csv", u"plain.csv"_qs},
      {"S\xC3\xA3o Jo\xC3\xA3o.csv", u"São João.csv"_qs},
      {"caf\xE9.csv", u"caf"_qs + QChar(0xDCE9) + u".csv"_qs},           // Latin-1
      {"\xC3(\xED\xA0\x80.csv", QString::fromUtf16(u"\xDCC3(\xDCED\xDCA0\xDC80.csv")},  // a cut sequence, a surrogate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.toStdString());
    EXPECT_EQ(fileNameFromLocal(c.bytes), c.name);
    EXPECT_EQ(localFileName(c.name), c.bytes);
  }

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray folder = QFile::encodeName(dir.path()) + '/';
  const auto write = [&](const QByteArray& name, const std::string& content) {
    const int fd = ::open((folder + name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(fd);
  };
  write("cadastro \xE9.csv", "INSCRICAO;AREA\n1;45\n");
  write("planilha \xE9.fods",
        "<?xml version=\"1.0\"?><office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
        "<table:table><table:table-row><table:table-cell><text:p>lida</text:p></table:table-cell></table:table-row>"
        "</table:table></office:spreadsheet></office:body></office:document>");
  EXPECT_EQ(Workbook(fileNameFromLocal(folder + "cadastro \xE9.csv")).text(2, 1), QStringLiteral("45"));
  EXPECT_EQ(Workbook(fileNameFromLocal(folder + "planilha \xE9.fods")).text(1, 0), QStringLiteral("lida"));
  expectRefused(fileNameFromLocal(folder + "outra \xE9.csv"), "the file does not exist");
}

}  // namespace
}  // namespace conversor
