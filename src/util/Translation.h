#pragma once

// The tool's own texts (menus, status, help, the closing summary, and the
// errors and notices of the front ends and of the library, each area under
// its own translation context) are written in English and translated
// through Qt's translation system; the system's own texts (routines'
// messages, list lines, the conversion error) and the report's outcome
// words are not translated.

#include <QLocale>

namespace conversor {

// Installs on the running application the translation for `locale`:
// Brazilian Portuguese for any Portuguese locale, none (the English texts
// as written) for any other. Replaces what an earlier call installed.
// Returns whether a translation of our own texts is now installed.
bool installTranslation(const QLocale& locale = QLocale::system());

}  // namespace conversor
