/*
 * Builds the main window from default settings and compares it with literal values: the place,
 * text, font and colour of its controls, its own size and position, its menu texts under four
 * locales, and a database descriptor that must be set once a window exists. A table of cases
 * drives the control and language tests, and SCOPED_TRACE names the case that failed. No run is
 * started here. The language test changes a translation that outlives its windows, so it has to be
 * put back at the end.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

#include "WindowDriver.h"
#include "app/TFPrincipal.h"
#include "util/Translation.h"

namespace conversor::app {
namespace {

const QColor kRed(255, 0, 0);

// What one control must look like. The kind is checked with QObject::inherits, so a subclass of
// the named Qt class passes too.
struct ControlCase {
  const char* name;
  const char* kind;
  // A label's width and height of 0: it takes the size of its text.
  QRect box;
  QString text;
  int pixelSize;
  bool bold;
  bool red;
};

// The names are Qt object names, which findChild looks up. Positions are relative to the control's
// parent, the client area, so the menu bar's height plays no part in them.
const ControlCase kControls[] = {
    {"StaticText1", "QLabel", {64, 96, 403, 28}, QStringLiteral("Conversão Prefeitura Municipal de Corvelo"), 19, true,
     false},
    {"StaticText2", "QLabel", {29, 153, 58, 17}, QStringLiteral("Executado:"), 11, false, false},
    {"Label2", "QLabel", {112, 146, 0, 0}, QStringLiteral("0"), 19, true, true},
    {"Button1", "QPushButton", {104, 176, 329, 33}, QStringLiteral("Converte"), 11, false, false},
    {"Label1", "QLabel", {16, 224, 0, 0}, QStringLiteral("0"), 19, true, true},
    {"Label3", "QLabel", {160, 224, 0, 0}, QStringLiteral("DE"), 19, true, true},
    {"Label4", "QLabel", {216, 222, 0, 0}, QStringLiteral("0"), 19, true, true},
    {"Label5", "QLabel", {16, 278, 0, 0}, QStringLiteral("0"), 19, true, true},
    {"ListBox1", "QListWidget", {16, 328, 505, 206}, QString(), 11, false, false},
};

// A widget that is neither label nor button gives an empty text, which is what the ListBox1 case
// expects.
QString textOf(const QWidget* widget) {
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  return {};
}

// The window is shown first because isVisible() is false for the children of a hidden window.
TEST(WindowControls, NamesPositionsTextsAndLooks) {
  TFPrincipal window{Settings{}};
  window.show();

  for (const ControlCase& c : kControls) {
    SCOPED_TRACE(c.name);
    const auto* widget = window.findChild<QWidget*>(QLatin1String(c.name));
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->inherits(c.kind)) << widget->metaObject()->className();
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(widget->pos(), c.box.topLeft());
    EXPECT_EQ(textOf(widget), c.text);

    const QFont font = widget->font();
    EXPECT_EQ(font.pixelSize(), c.pixelSize);
    // QFont holds the size asked for, QFontInfo the size of the font actually matched. Without
    // this line a substitute font of another size would go unnoticed.
    EXPECT_EQ(QFontInfo(font).pixelSize(), c.pixelSize) << "the font found does not come at that size";
    EXPECT_EQ(font.bold(), c.bold);
    // Compared as a yes or no, so a control not marked red fails if it turns out red.
    EXPECT_EQ(widget->palette().color(QPalette::WindowText) == kRed, c.red);

    // The nearest sans-serif must keep the layout: every text within its box.
    const int textWidth = QFontMetrics(font).horizontalAdvance(c.text);
    if (c.box.width() == 0) {
      EXPECT_EQ(widget->size(), widget->sizeHint());
      EXPECT_GE(widget->width(), textWidth);
    } else {
      EXPECT_EQ(widget->size(), c.box.size());
      // The box is fixed while the font family may vary by machine: StaticText1's text, for one,
      // may take at most 403 pixels at size 19 bold.
      EXPECT_LE(textWidth, c.box.width()) << "family " << QFontInfo(font).family().toStdString();
    }
  }

  const auto* list = window.findChild<QListWidget*>(QStringLiteral("ListBox1"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), 0);
  // An item's height can be measured only once there is an item. The cast is legal because the
  // list itself is not const, only the pointer to it.
  const_cast<QListWidget*>(list)->addItem(QStringLiteral("linha"));
  EXPECT_EQ(list->visualItemRect(list->item(0)).height(), 13);
}

TEST(WindowControls, TheWindowItself) {
  TFPrincipal window{Settings{}};
  window.show();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Sistema de Conversão do ZETRA 7"));

  // The client area keeps its size and its controls; the window grows by
  // the menu bar above it and the status bar below it, and no more.
  const QWidget* client = window.centralWidget();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->size(), QSize(538, 542));
  // Ties the coordinates in kControls to the client area: with another parent the same numbers
  // would mean another place on the window.
  EXPECT_EQ(window.findChild<QPushButton*>(QStringLiteral("Button1"))->parentWidget(), client);
  const int menuHeight = window.menuBar()->height();
  const int statusHeight = window.statusBar()->height();
  EXPECT_GT(menuHeight, 0);
  EXPECT_GT(statusHeight, 0);
  EXPECT_EQ(client->pos(), QPoint(0, menuHeight));
  // With a menu bar of 20 pixels and a status bar of 22, for example, the height must be 20 + 542
  // + 22 = 584.
  EXPECT_EQ(window.size(), QSize(538, menuHeight + 542 + statusHeight));
  EXPECT_EQ(window.palette().color(QPalette::Window), window.palette().color(QPalette::Button));
  EXPECT_EQ(window.font().pixelSize(), 11);

  // Centred up to the window frame, whose size the platform decides.
  const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
  // The horizontal and vertical distances are added: 3 and 5 pixels off pass, 5 and 4 do not.
  EXPECT_LE((window.frameGeometry().center() - screenCentre).manhattanLength(), 8)
      << window.frameGeometry().x() << "," << window.frameGeometry().y();
}

// The tool's own texts follow the user's language; the system's own do not.
TEST(WindowControls, MenusSpeakTheUsersLanguage) {
  struct LanguageCase {
    const char* locale;
    bool translated;
    QStringList menus;
    QString simulate;
    QString continueButton;
  };
  // The Portuguese cases come first, so the English ones also show that a translation installed
  // earlier no longer applies. A language without a translation, such as German, expects the
  // English texts and false.
  const LanguageCase cases[] = {
      {"pt_BR",
       true,
       {QStringLiteral("&Arquivo"), QStringLiteral("&Rotina"), QStringLiteral("&Exibir"), QStringLiteral("Aj&uda")},
       QStringLiteral("Simular (não gravar)"),
       QStringLiteral("Continuar de onde parou")},
      {"pt_PT",
       true,
       {QStringLiteral("&Arquivo"), QStringLiteral("&Rotina"), QStringLiteral("&Exibir"), QStringLiteral("Aj&uda")},
       QStringLiteral("Simular (não gravar)"),
       QStringLiteral("Continuar de onde parou")},
      {"en_US",
       false,
       {QStringLiteral("&File"), QStringLiteral("&Routine"), QStringLiteral("&View"), QStringLiteral("&Help")},
       QStringLiteral("Simulate (do not write)"),
       QStringLiteral("Continue where it stopped")},
      {"de_DE",
       false,
       {QStringLiteral("&File"), QStringLiteral("&Routine"), QStringLiteral("&View"), QStringLiteral("&Help")},
       QStringLiteral("Simulate (do not write)"),
       QStringLiteral("Continue where it stopped")},
  };
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE(c.locale);
    // Installed before the window is built, so that the menus are created under the language of
    // the case.
    EXPECT_EQ(installTranslation(QLocale(QLatin1String(c.locale))), c.translated);
    TFPrincipal window{Settings{}};
    QStringList menus;
    for (const QAction* menu : window.menuBar()->actions()) menus << menu->text();
    // Comparing whole lists checks the order and number of the menus too, and the & that marks
    // each shortcut letter.
    EXPECT_EQ(menus, c.menus);
    EXPECT_EQ(window.findChild<QAction*>(QStringLiteral("SimularNaoGravar"))->text(), c.simulate);
    EXPECT_EQ(window.findChild<QPushButton*>(QStringLiteral("ButtonContinuar"))->text(), c.continueButton);
    // The form's own texts are the system's: the same in every language.
    EXPECT_EQ(window.findChild<QPushButton*>(QStringLiteral("Button1"))->text(), QStringLiteral("Converte"));
  }
  // Leaves the tests that run later in the same process without the last case's language.
  installTranslation(QLocale::c());
}

// The descriptor is read through a free function, not through the window: the window is built only
// for the effect its creation has on that shared value.
TEST(WindowControls, AfterTheWindowIsCreatedTheSharedTransactionDescriptorIsTheFixedOne) {
  TFPrincipal window{Settings{}};
  const db::TransactionDescriptor& descriptor = db::sharedTransactionDescriptor();
  EXPECT_EQ(descriptor.TransactionID, 1U);
  EXPECT_EQ(descriptor.IsolationLevel, db::TransactionIsolation::xilREADCOMMITTED);
  EXPECT_EQ(descriptor.GlobalID, 0U);
  EXPECT_EQ(descriptor.CustomIsolation, 0U);
}

}  // namespace
}  // namespace conversor::app
