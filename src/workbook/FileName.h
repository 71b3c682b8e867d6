#pragma once

// File names as the system has them: bytes, which need not be UTF-8 (a name
// written on another machine, an old archive). Qt turns such bytes into
// U+FFFD and the file can no longer be found; here every byte that is not
// part of UTF-8 becomes a code unit of its own, U+DC80 to U+DCFF, and goes
// back to the same byte when the file is opened.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace conversor {

// A name given by the system (a command-line argument, a folder listing) as
// a QString that keeps every byte.
QString fileNameFromLocal(const QByteArray& bytes);
// The bytes of the name, for the system's calls: the reverse of
// fileNameFromLocal, and QFile::encodeName for any other name.
QByteArray localFileName(const QString& name);

// Opens `file` for reading by the name's bytes. Refuses, before anything is
// read, what is not a regular file: a named pipe would be emptied or wait for
// ever, a device never ends. Returns the reason it cannot, or an empty text.
QString openForReading(QFile& file, const QString& name);

// Why `name` cannot be read as a workbook, or an empty text when it is a
// regular file (after links). Looks at the file without opening it.
QString notARegularFile(const QString& name);

}  // namespace conversor
