#include "app/TFPrincipal.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>

#include "app/WindowFrontEnd.h"
#include "app/WindowTexts.h"

namespace conversor::app {

namespace {

constexpr int kFormPixels = 11;   // "MS Sans Serif", 8 points at 96 dots per inch
constexpr int kLargePixels = 19;  // the heading and the large red labels
constexpr int kListItemHeight = 13;
const QSize kClientSize(538, 542);

// "MS Sans Serif" is a Windows bitmap font. Its nearest relatives come
// first; the condensed DejaVu is the fallback because the plain one is so
// much wider that "Executado:" and the heading no longer fit their boxes.
QFont formFont(int pixelSize, bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                    QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kListItemHeight};
  }
};

}  // namespace

TFPrincipal::TFPrincipal(Settings settings, const Routine* routine, QWidget* parent)
    : QMainWindow(parent),
      settings_(std::move(settings)),
      routine_(routine),
      frontEnd_(new WindowFrontEnd(this)) {
  // The installed icon where there is one (the desktop's theme may draw it
  // anew), else the one built in.
  setWindowIcon(QIcon::fromTheme(QStringLiteral("conversor"), QIcon(QStringLiteral(":/conversor/conversor.svg"))));
  buildControls();
  buildOutcomes();
  buildMenus();
  buildStatusBar();
  showTitle();

  // The client area keeps its size; the window grows by the two bars only.
  resize(minimumSizeHint());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  // Queued, never direct: the front end emits on the worker thread.
  connect(frontEnd_, &WindowFrontEnd::labelSet, this, &TFPrincipal::showLabel, Qt::QueuedConnection);
  connect(
      frontEnd_, &WindowFrontEnd::listLineAdded, this, [this](const QString& line) { listBox1_->addItem(line); },
      Qt::QueuedConnection);
  connect(frontEnd_, &WindowFrontEnd::messageRequested, this, &TFPrincipal::showRunMessage, Qt::QueuedConnection);
  connect(frontEnd_, &WindowFrontEnd::questionRequested, this, &TFPrincipal::askRunQuestion, Qt::QueuedConnection);
  connect(frontEnd_, &WindowFrontEnd::progressed, this, &TFPrincipal::showProgress, Qt::QueuedConnection);
  connect(frontEnd_, &WindowFrontEnd::finished, this, &TFPrincipal::endRun, Qt::QueuedConnection);

  FormCreate();
}

TFPrincipal::~TFPrincipal() {
  frontEnd_->abandon();
  if (worker_.joinable()) worker_.join();
  if (offerCheck_.joinable()) offerCheck_.join();
}

void TFPrincipal::buildControls() {
  setObjectName(QStringLiteral("FPrincipal"));
  setFont(formFont(kFormPixels, false));
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  setAutoFillBackground(true);

  // Every control sits at its place within the client area, whatever the
  // bars around it take.
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("ClientArea"));
  client_->setMinimumSize(kClientSize);
  setCentralWidget(client_);

  const QFont large = formFont(kLargePixels, true);
  QPalette red = palette();
  red.setColor(QPalette::WindowText, QColor(255, 0, 0));

  // A label takes the size of its text; a static text keeps its box.
  auto makeLabel = [this](const char* name, const QString& text, QPoint at) {
    auto* label = new QLabel(text, client_);
    label->setObjectName(QString::fromLatin1(name));
    label->move(at);
    label->adjustSize();
    return label;
  };
  auto makeLargeRed = [&](const char* name, const QString& text, QPoint at) {
    QLabel* label = makeLabel(name, text, at);
    label->setFont(large);
    label->setPalette(red);
    label->adjustSize();
    return label;
  };
  auto makeStatic = [this](const char* name, const QString& text, QRect box) {
    auto* label = new QLabel(text, client_);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(box);
    return label;
  };

  staticText1_ = makeStatic("StaticText1", QStringLiteral("Conversão Prefeitura Municipal de Corvelo"),
                            QRect(64, 96, 403, 28));
  staticText1_->setFont(large);
  staticText2_ = makeStatic("StaticText2", QStringLiteral("Executado:"), QRect(29, 153, 58, 17));
  label2_ = makeLargeRed("Label2", QStringLiteral("0"), {112, 146});

  button1_ = new QPushButton(QStringLiteral("Converte"), client_);
  button1_->setObjectName(QStringLiteral("Button1"));
  button1_->setGeometry(104, 176, 329, 33);
  connect(button1_, &QPushButton::clicked, this, &TFPrincipal::Button1Click);

  // Shown only while the run log holds a stopped run of the routine on the
  // workbook: goes on after its last row committed.
  continueButton_ = new QPushButton(tr("Continue where it stopped"), client_);
  continueButton_->setObjectName(QStringLiteral("ButtonContinuar"));
  continueButton_->setGeometry(104, 48, 329, 33);
  continueButton_->hide();
  connect(continueButton_, &QPushButton::clicked, this, &TFPrincipal::continueClicked);

  label1_ = makeLargeRed("Label1", QStringLiteral("0"), {16, 224});
  label3_ = makeLargeRed("Label3", QStringLiteral("DE"), {160, 224});
  label4_ = makeLargeRed("Label4", QStringLiteral("0"), {216, 222});
  label5_ = makeLargeRed("Label5", QStringLiteral("0"), {16, 278});

  listBox1_ = new QListWidget(client_);
  listBox1_->setObjectName(QStringLiteral("ListBox1"));
  listBox1_->setGeometry(16, 328, 505, 206);
  listBox1_->setUniformItemSizes(true);
  listBox1_->setItemDelegate(new FixedHeightDelegate(listBox1_));
}

void TFPrincipal::FormCreate() {
  // Made here, on the window's thread, before any run's thread reads it.
  static_cast<void>(db::sharedTransactionDescriptor());
  refreshResumeOffer();
}

void TFPrincipal::showLabel(int label, const QString& text) {
  QLabel* target = nullptr;
  switch (static_cast<Label>(label)) {
    case Label::Label1: target = label1_; break;
    case Label::Label2: target = label2_; break;
    case Label::Label4: target = label4_; break;
    case Label::Label5: target = label5_; break;
  }
  if (!target) return;
  target->setText(text);
  target->adjustSize();
}

void TFPrincipal::showError(const QString& text, const QString& hint) {
  QMessageBox box(QMessageBox::Critical, kTitle, text, QMessageBox::Ok, this);
  box.setInformativeText(hint);
  box.exec();
}

void TFPrincipal::closeEvent(QCloseEvent* event) {
  // The run cannot be stopped half-way without leaving its rows half done:
  // closing asks it to stop before its next row, and the window stays until
  // it has.
  if (running()) {
    frontEnd_->requestStop();
    event->ignore();
  } else {
    event->accept();
  }
}

}  // namespace conversor::app
