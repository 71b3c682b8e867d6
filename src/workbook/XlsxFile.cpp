#include "workbook/XlsxFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "util/Error.h"

namespace conversor {

namespace {
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(XlsxFile)
};
}  // namespace

XlsxFile::XlsxFile(const QString& path, QString failure)
    : path_(path),
      failure_(std::move(failure)),
      temporary_(QFileInfo(path).absoluteDir().filePath(QStringLiteral(".conversor-XXXXXX.xlsx"))) {
  // libxlsxwriter makes its file only when it closes the workbook, and says
  // why it could not on stderr: made here first, the reason is ours to give.
  if (!temporary_.open()) fail(temporary_.errorString());
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  workbook_ = workbook_new_opt(QFile::encodeName(temporary_.fileName()).constData(), &options);
  if (workbook_ == nullptr) fail(Texts::tr("libxlsxwriter cannot start a workbook"));
}

XlsxFile::~XlsxFile() {
  if (workbook_ != nullptr) workbook_close(workbook_);
}

lxw_worksheet* XlsxFile::addSheet(const QString& name) {
  lxw_worksheet* sheet = workbook_add_worksheet(workbook_, name.toUtf8().constData());
  if (sheet == nullptr) fail(Texts::tr("libxlsxwriter cannot add a sheet"));
  return sheet;
}

void XlsxFile::check(lxw_error error) const {
  if (error != LXW_NO_ERROR) fail(QString::fromUtf8(lxw_strerror(error)));
}

void XlsxFile::fail(const QString& why) const { throw Error(QString(failure_).arg(path_, why)); }

void XlsxFile::commit() {
  check(workbook_close(std::exchange(workbook_, nullptr)));
  // The temporary file is private to its owner.
  const QFileInfo target(path_);
  temporary_.setPermissions(target.exists() ? target.permissions()
                                            : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                  QFile::ReadOther);
  const QString placed = target.isSymLink() ? target.canonicalFilePath() : path_;
  if (std::rename(QFile::encodeName(temporary_.fileName()).constData(), QFile::encodeName(placed).constData()) != 0)
    fail(QString::fromLocal8Bit(std::strerror(errno)));
  temporary_.setAutoRemove(false);
}

}  // namespace conversor
