#pragma once

// Windows-1252, the code page of the municipal systems' files and of the
// catalogue's own character set, decoded here so that it does not depend on
// Qt having been built with ICU.

#include <QByteArrayView>
#include <QString>

namespace conversor {

// Every byte is one character: Latin-1 but for 0x80..0x9F; the five bytes
// the code page leaves undefined keep their Latin-1 control character.
QString fromWindows1252(QByteArrayView bytes);

}  // namespace conversor
