#include "app/TFPrincipal.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <cstdio>

#include "app/WindowFrontEnd.h"
#include "routines/RunLog.h"

namespace conversor::app {

namespace {

const QString kTitle = QStringLiteral("Sistema de Conversão do ZETRA 7");
constexpr int kFormPixels = 11;   // "MS Sans Serif", 8 points at 96 dots per inch
constexpr int kLargePixels = 19;  // the heading and the large red labels
constexpr int kListItemHeight = 13;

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
    : QWidget(parent),
      settings_(std::move(settings)),
      routine_(routine),
      frontEnd_(new WindowFrontEnd(this)) {
  buildControls();

  // Queued, never direct: the front end emits on the worker thread.
  connect(frontEnd_, &WindowFrontEnd::labelSet, this, &TFPrincipal::showLabel, Qt::QueuedConnection);
  connect(
      frontEnd_, &WindowFrontEnd::listLineAdded, this, [this](const QString& line) { listBox1_->addItem(line); },
      Qt::QueuedConnection);
  connect(frontEnd_, &WindowFrontEnd::messageRequested, this, &TFPrincipal::showRunMessage, Qt::QueuedConnection);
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
  setWindowTitle(kTitle);
  setFont(formFont(kFormPixels, false));
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  setAutoFillBackground(true);
  resize(538, 542);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  const QFont large = formFont(kLargePixels, true);
  QPalette red = palette();
  red.setColor(QPalette::WindowText, QColor(255, 0, 0));

  // A label takes the size of its text; a static text keeps its box.
  auto makeLabel = [this](const char* name, const QString& text, QPoint at) {
    auto* label = new QLabel(text, this);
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
    auto* label = new QLabel(text, this);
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

  button1_ = new QPushButton(QStringLiteral("Converte"), this);
  button1_->setObjectName(QStringLiteral("Button1"));
  button1_->setGeometry(104, 176, 329, 33);
  connect(button1_, &QPushButton::clicked, this, &TFPrincipal::Button1Click);

  // Shown only while the run log holds a stopped run of the routine on the
  // workbook: goes on after its last row committed.
  continueButton_ = new QPushButton(QStringLiteral("Continuar de onde parou"), this);
  continueButton_->setObjectName(QStringLiteral("ButtonContinuar"));
  continueButton_->setGeometry(104, 48, 329, 33);
  continueButton_->hide();
  connect(continueButton_, &QPushButton::clicked, this, &TFPrincipal::continueClicked);

  label1_ = makeLargeRed("Label1", QStringLiteral("0"), {16, 224});
  label3_ = makeLargeRed("Label3", QStringLiteral("DE"), {160, 224});
  label4_ = makeLargeRed("Label4", QStringLiteral("0"), {216, 222});
  label5_ = makeLargeRed("Label5", QStringLiteral("0"), {16, 278});

  listBox1_ = new QListWidget(this);
  listBox1_->setObjectName(QStringLiteral("ListBox1"));
  listBox1_->setGeometry(16, 328, 505, 206);
  listBox1_->setUniformItemSizes(true);
  listBox1_->setItemDelegate(new FixedHeightDelegate(listBox1_));
}

void TFPrincipal::FormCreate() {
  // Made here, on the window's thread, before any run's thread reads it.
  static_cast<void>(db::sharedTransactionDescriptor());
  if (settings_.runLog) offerCheck_ = std::thread([this] { checkResumeOffer(); });
}

void TFPrincipal::Button1Click() { startRun(false); }

const Routine* TFPrincipal::chosenRoutine() { return routine_ ? routine_ : findRoutine(settings_.routine); }

void TFPrincipal::checkResumeOffer() {
  QString detail;
  ResumePoint point;
  const Routine* routine = chosenRoutine();
  if (routine != nullptr) {
    try {
      db::Connection connection(settings_.connection);
      point = resumePoint(connection, *routine, settings_.workbook);
      detail = point.fromRow > 0 ? QStringLiteral("Continua da linha %1 (execução %2)").arg(point.fromRow).arg(point.run.id)
                                 : QStringLiteral("Recomeça da primeira linha (execução %1)").arg(point.run.id);
      if (point.workbookChanged) detail += QStringLiteral("; a planilha mudou desde então");
    } catch (const std::exception&) {
      // No log, nothing stopped, a database out of reach: nothing to offer.
    }
  }
  QMetaObject::invokeMethod(this, [this, detail, point] { showResumeOffer(detail, point); }, Qt::QueuedConnection);
}

void TFPrincipal::showResumeOffer(const QString& detail, const ResumePoint& point) {
  offered_ = point;
  continueButton_->setToolTip(detail);
  continueButton_->setVisible(!detail.isEmpty());
}

// A workbook changed since the stopped run is most often the failing row
// mended; the user says whether to go on over it, as --from-row does.
void TFPrincipal::continueClicked() {
  if (!offered_.workbookChanged) {
    startRun(true);
    return;
  }
  const QString row = offered_.fromRow > 0 ? QStringLiteral("da linha %1").arg(offered_.fromRow)
                                           : QStringLiteral("da primeira linha");
  QMessageBox box(QMessageBox::Question, kTitle,
                  QStringLiteral("A planilha mudou desde a execução %1. Continuar %2 mesmo assim?")
                      .arg(offered_.run.id)
                      .arg(row),
                  QMessageBox::Ok | QMessageBox::Cancel, this);
  if (box.exec() != QMessageBox::Ok) return;
  startRun(false, offered_.fromRow);
}

bool TFPrincipal::offersToContinue() const { return !continueButton_->isHidden(); }

void TFPrincipal::startRun(bool resume, int fromRow) {
  if (running()) return;
  if (offerCheck_.joinable()) offerCheck_.join();

  const Routine* routine = chosenRoutine();
  if (!routine) {
    showError(QStringLiteral("A rotina '%1' não existe.").arg(settings_.routine));
    Q_EMIT runEnded();
    return;
  }

  if (!connection_) {
    try {
      connection_ = std::make_unique<db::Connection>(settings_.connection);
    } catch (const Error& error) {
      showError(error.message());
      Q_EMIT runEnded();
      return;
    }
  }

  RunOptions options;
  options.decimalSeparator = settings_.decimalSeparator;
  RunLogRequest request;
  request.useLog = settings_.runLog;
  request.resume = resume;
  request.fromRow = fromRow;
  continueButton_->hide();
  errorHint_.clear();
  worker_ = std::thread([this, routine, workbook = settings_.workbook, options, request] {
    // The worker is the one place where a run's error is caught: it becomes
    // the text of the error box on the window's thread.
    try {
      runWithLog(*routine, workbook, *connection_, *frontEnd_, options, request,
                 // Not the list box: its lines are the routines' own, and one
                 // routine counts them.
                 [](const QString& notice) { std::fprintf(stderr, "%s\n", notice.toUtf8().constData()); });
      frontEnd_->finish(false, {});
    } catch (const RunError& error) {
      if (request.useLog && error.row() > 0 && routine->readsWorkbook() &&
          routine->transactions == Transactions::Grouped) {
        errorHint_ = QStringLiteral("As linhas antes da %1 estão gravadas. Corrija a linha %1 na planilha e use "
                                    "\"Continuar de onde parou\" para seguir a partir dela.")
                         .arg(error.row());
      }
      frontEnd_->finish(true, error.withPlace());
    } catch (const Error& error) {
      frontEnd_->finish(true, error.message());
    } catch (const std::exception& error) {
      frontEnd_->finish(true, QString::fromLocal8Bit(error.what()));
    } catch (...) {
      frontEnd_->finish(true, QStringLiteral("Erro inesperado na conversão."));
    }
  });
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

void TFPrincipal::showRunMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, kTitle, text, QMessageBox::Ok, this);
  box.exec();
  frontEnd_->confirm();
}

void TFPrincipal::endRun(bool failed, const QString& error) {
  // finish() is the worker's last call, so the join is immediate.
  worker_.join();
  if (offerCheck_.joinable()) offerCheck_.join();
  if (settings_.runLog) offerCheck_ = std::thread([this] { checkResumeOffer(); });
  if (failed) showError(error, errorHint_);
  Q_EMIT runEnded();
}

void TFPrincipal::showError(const QString& text, const QString& hint) {
  QMessageBox box(QMessageBox::Critical, kTitle, text, QMessageBox::Ok, this);
  box.setInformativeText(hint);
  box.exec();
}

void TFPrincipal::closeEvent(QCloseEvent* event) {
  // The run cannot be stopped half-way without leaving its rows half done;
  // the window stays until it ends, as it did when the run held the window.
  if (running())
    event->ignore();
  else
    event->accept();
}

}  // namespace conversor::app
