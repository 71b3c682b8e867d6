#include "util/Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace conversor {

namespace {

// Built into the programs from translations/*.ts.
const QString kOwnTranslation = QStringLiteral(":/i18n/conversor_pt_BR.qm");

// Owned by the application, so that they go before it does.
QPointer<QTranslator> own;
QPointer<QTranslator> qtOwn;

void remove(QPointer<QTranslator>& translator) {
  if (!translator) return;
  QCoreApplication::removeTranslator(translator);
  delete translator;
}

}  // namespace

bool installTranslation(const QLocale& locale) {
  remove(own);
  remove(qtOwn);
  // The language the user reads messages in (LANGUAGE, LC_MESSAGES), which
  // can differ from the one of numbers and dates.
  const QLocale messages(locale.uiLanguages().value(0, locale.name()));
  if (messages.language() != QLocale::Portuguese) return false;

  // Qt's own dialogs (the file dialog, the buttons) where Qt's translations
  // are installed; the programs work without them.
  qtOwn = new QTranslator(QCoreApplication::instance());
  if (qtOwn->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qtOwn);
  else
    remove(qtOwn);

  own = new QTranslator(QCoreApplication::instance());
  if (!own->load(kOwnTranslation)) {
    remove(own);
    return false;
  }
  QCoreApplication::installTranslator(own);
  return true;
}

}  // namespace conversor
