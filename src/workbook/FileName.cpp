/*
 * Converts file names between the system's bytes and QString, and finds out whether a name leads
 * to a regular file. Bytes that form valid UTF-8 are decoded in runs, and a byte outside them
 * becomes one code unit that carries its value. The check by name and the opening both turn the
 * QString back into bytes for the system call, then judge the mode it reports. An empty string
 * from either means success.
 */
#include "workbook/FileName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace conversor {

namespace {

// This file's texts for the user, under one translation context.
struct Texts {
  Q_DECLARE_TR_FUNCTIONS(Workbook)
};

// Added to a byte that is not UTF-8. Such a byte is at least 0x80, since sequenceLength accepts
// every smaller one: 0xE9 becomes 0xDCE9.
constexpr char16_t kEscapedByte = 0xDC00;

// The length of the UTF-8 sequence at `at`, or 0 when the bytes there are
// not one (overlong forms, surrogates and code points past U+10FFFF are not).
int sequenceLength(const QByteArray& bytes, qsizetype at) {
  const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  int length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
  else return 0;
  // A sequence cut off by the end is refused here, which also keeps the loop below inside the
  // bytes.
  if (at + length > bytes.size()) return 0;
  for (int i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(at + i) & 0x3F);
  }
  // E0 80 AF, for example, gives 0x2F, below 0x800, and is refused. Two bytes need no check: a
  // lead of 0xC2 already gives 0x80.
  if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
      (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
    return 0;
  return length;
}

QString describe(mode_t mode) {
  if (S_ISDIR(mode)) return Texts::tr("it is a folder");
  if (S_ISFIFO(mode)) return Texts::tr("it is a named pipe (FIFO), not a regular file");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return Texts::tr("it is a device, not a regular file");
  if (S_ISSOCK(mode)) return Texts::tr("it is a socket, not a regular file");
  return Texts::tr("it is not a regular file");
}

}  // namespace

QString fileNameFromLocal(const QByteArray& bytes) {
  QString name;
  name.reserve(bytes.size());
  qsizetype i = 0;
  while (i < bytes.size()) {
    qsizetype run = i;
    while (run < bytes.size()) {
      const int length = sequenceLength(bytes, run);
      if (length == 0) break;
      run += length;
    }
    name += QString::fromUtf8(bytes.constData() + i, run - i);
    if (run < bytes.size()) {
      name += QChar(static_cast<char16_t>(kEscapedByte + static_cast<unsigned char>(bytes[run])));
      // Only one byte is passed over, so the bytes after it are tried afresh as the start of a
      // sequence.
      ++run;
    }
    i = run;
  }
  return name;
}

QByteArray localFileName(const QString& name) {
  const auto escaped = [](QChar c) { return c.unicode() >= kEscapedByte + 0x80 && c.unicode() <= kEscapedByte + 0xFF; };
  if (std::none_of(name.begin(), name.end(), escaped)) return QFile::encodeName(name);
  QByteArray bytes;
  qsizetype i = 0;
  while (i < name.size()) {
    qsizetype run = i;
    while (run < name.size() && !escaped(name[run])) ++run;
    bytes += name.mid(i, run - i).toUtf8();
    if (run < name.size()) bytes += static_cast<char>(name[run].unicode() - kEscapedByte);
    // Steps over the escaped unit; after a last run without one, i is size + 1, which ends the
    // loop too.
    i = run + 1;
  }
  return bytes;
}

QString notARegularFile(const QString& name) {
  struct stat status {};
  // stat follows links, so a link whose target is gone reads as a missing file.
  if (::stat(localFileName(name).constData(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Texts::tr("the file does not exist");
    return QString::fromLocal8Bit(std::strerror(errno));
  }
  return S_ISREG(status.st_mode) ? QString() : describe(status.st_mode);
}

QString openForReading(QFile& file, const QString& name) {
  // Without blocking: opening a named pipe that no one writes to waits.
  const int fd = ::open(localFileName(name).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Texts::tr("the file does not exist");
    return QString::fromLocal8Bit(std::strerror(errno));
  }
  struct stat status {};
  // Asks about the descriptor, not the name, so the file judged is the one that will be read.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    const QString reason = describe(status.st_mode);
    ::close(fd);
    return reason;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // On success `file` owns the descriptor and closes it.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return file.errorString();
  }
  return {};
}

}  // namespace conversor
