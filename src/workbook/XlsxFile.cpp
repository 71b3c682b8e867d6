#include "workbook/XlsxFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "util/Error.h"

namespace conversor {

namespace {
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(XlsxFile)
};

const QString kTemporaryName = QStringLiteral(".conversor-XXXXXX.xlsx");

bool sameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The name still stands for the file open as `fd`: no other writer's sweep
// removed it (or put another file in its place) since it was opened.
bool stillNamed(int fd, const QByteArray& name) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(name.constData(), &named) == 0 && sameInode(opened, named);
}

// Removes the temporaries in `folder` whose writer is gone: their lock can
// be taken. One still being written is locked and left alone; a link of
// that name is not followed.
void removeAbandoned(const QDir& folder) {
  const QStringList names = folder.entryList({QString(kTemporaryName).replace(u'X', u'?')},
                                             QDir::Files | QDir::Hidden | QDir::NoSymLinks);
  for (const QString& name : names) {
    const QByteArray path = QFile::encodeName(folder.filePath(name));
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(fd, path)) ::unlink(path.constData());
    ::close(fd);
  }
}
}  // namespace

XlsxFile::XlsxFile(const QString& path, QString failure) : path_(path), failure_(std::move(failure)) {
  const QDir folder = QFileInfo(path).absoluteDir();
  removeAbandoned(folder);
  // libxlsxwriter makes its file only when it closes the workbook, and says
  // why it could not on stderr: made here first, the reason is ours to give.
  // Locked at once; made again if another writer's sweep came between.
  for (int attempt = 0; !temporary_; ++attempt) {
    auto made = std::make_unique<QTemporaryFile>(folder.filePath(kTemporaryName));
    if (!made->open()) fail(made->errorString());
    // Waits only while a sweep looks at it: no writer opens another's file.
    if (::flock(made->handle(), LOCK_EX) != 0) fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (stillNamed(made->handle(), QFile::encodeName(made->fileName())) || attempt == 2) temporary_ = std::move(made);
  }
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  workbook_ = workbook_new_opt(QFile::encodeName(temporary_->fileName()).constData(), &options);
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
  temporary_->setPermissions(target.exists() ? target.permissions()
                                            : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                  QFile::ReadOther);
  const QString placed = target.isSymLink() ? target.canonicalFilePath() : path_;
  if (std::rename(QFile::encodeName(temporary_->fileName()).constData(), QFile::encodeName(placed).constData()) != 0)
    fail(QString::fromLocal8Bit(std::strerror(errno)));
  temporary_->setAutoRemove(false);
}

}  // namespace conversor
