#include "app/TFPrincipal.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QResizeEvent>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>

#include "app/OutcomesView.h"
#include "app/WindowFrontEnd.h"
#include "routines/FailedRows.h"
#include "routines/RunLog.h"
#include "util/BuildInfo.h"

namespace conversor::app {

namespace {

const QString kTitle = QStringLiteral("Sistema de Conversão do ZETRA 7");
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

QString fromLatin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The file's own name, whether the path is written the Unix or the Windows
// way (the shipped workbook path is a Windows one).
QString fileNameOf(const QString& path) {
  return path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

// "0:07", "12:34", "1:02:03".
QString clockText(qint64 ms) {
  const qint64 seconds = ms / 1000;
  const QString minutesAndSeconds =
      QStringLiteral("%1:%2").arg(seconds / 60 % 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
  if (seconds < 3600) return minutesAndSeconds;
  return QStringLiteral("%1:%2").arg(seconds / 3600).arg(minutesAndSeconds.rightJustified(5, u'0'));
}

}  // namespace

// A text that can be wider than its place: it shows what fits, ending in
// "…", and is whole in its tool tip.
class ElidedLabel : public QLabel {
 public:
  using QLabel::QLabel;
  void setFullText(const QString& text) {
    fullText_ = text;
    setToolTip(text);
    elide();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    elide();
  }

 private:
  void elide() { setText(fontMetrics().elidedText(fullText_, Qt::ElideRight, contentsRect().width())); }
  QString fullText_;
};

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

// The log is read off the window's thread: a database out of reach must not
// freeze the window.
void TFPrincipal::refreshResumeOffer() {
  if (offerCheck_.joinable()) offerCheck_.join();
  continueButton_->hide();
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
      detail = point.fromRow > 0 ? tr("Goes on from row %1 (run %2)").arg(point.fromRow).arg(point.run.id)
                                 : tr("Starts again from the first row (run %1)").arg(point.run.id);
      if (point.workbookChanged) detail += tr("; the workbook has changed since");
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
  Q_EMIT resumeOfferChecked();
}

// A workbook changed since the stopped run is most often the failing row
// mended; the user says whether to go on over it, as --from-row does.
void TFPrincipal::continueClicked() {
  if (!offered_.workbookChanged) {
    startRun(true);
    return;
  }
  const QString question =
      offered_.fromRow > 0
          ? tr("The workbook has changed since run %1. Go on from row %2 anyway?")
                .arg(offered_.run.id)
                .arg(offered_.fromRow)
          : tr("The workbook has changed since run %1. Go on from the first row anyway?").arg(offered_.run.id);
  QMessageBox box(QMessageBox::Question, kTitle, question, QMessageBox::Ok | QMessageBox::Cancel, this);
  if (box.exec() != QMessageBox::Ok) return;
  startRun(false, offered_.fromRow);
}

bool TFPrincipal::offersToContinue() const { return !continueButton_->isHidden(); }

void TFPrincipal::startRun(bool resume, int fromRow) {
  if (running()) return;
  if (offerCheck_.joinable()) offerCheck_.join();

  const Routine* chosen = chosenRoutine();
  if (!chosen) {
    showError(tr("There is no routine '%1'.").arg(settings_.routine));
    Q_EMIT runEnded();
    return;
  }
  // Read further than the routine's own last row only on the operator's word.
  Routine routine = *chosen;
  if (lastRow_ > 0 && routine.readsWorkbook()) routine.lastRow = lastRow_;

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
  options.dryRun = dryRunAction_->isChecked();
  options.report = &report_;
  // The worker fills the report: the table lets go of it until the run ends.
  outcomesView_->showReport(nullptr);
  options.rowsNotRead = [frontEnd = frontEnd_](int rows, int lastRow) {
    const QString text = rows == 1 ? tr("%1 non-empty row lies past row %2, the last this routine reads: it will "
                                        "not be read (Routine > Read up to row… reads further).")
                                         .arg(QLocale().toString(rows))
                                         .arg(lastRow)
                                   : tr("%1 non-empty rows lie past row %2, the last this routine reads: they "
                                        "will not be read (Routine > Read up to row… reads further).")
                                         .arg(QLocale().toString(rows))
                                         .arg(lastRow);
    frontEnd->addNote(text);
    return frontEnd->ask(text + QStringLiteral("\n\n") + tr("Run the routine on the rows up to row %1?").arg(lastRow));
  };
  report_.clear();
  hasReport_ = false;
  reportRoutine_ = routine;
  reportWorkbook_ = settings_.workbook;
  RunLogRequest request;
  request.useLog = settings_.runLog;
  request.resume = resume;
  request.fromRow = fromRow;
  continueButton_->hide();
  frontEnd_->startRun();
  options.stop = frontEnd_->stopFlag();
  request.interrupted = frontEnd_->stopFlag();
  errorHint_.clear();
  enableChoices(false);
  startProgress();
  worker_ = std::thread([this, routine = std::move(routine), workbook = settings_.workbook, options, request] {
    // The worker is the one place where a run's error is caught: it becomes
    // the text of the error box on the window's thread.
    try {
      // Before the run reads the workbook: its failed rows are saved from
      // the file only while it holds what the run read.
      failedRowsSource_ = failedRowsSource(routine, workbook);
      runWithLog(routine, workbook, *connection_, *frontEnd_, options, request,
                 // Not the list box: its lines are the routines' own, and one
                 // routine counts them.
                 [](const QString& notice) { std::fprintf(stderr, "%s\n", notice.toUtf8().constData()); });
      frontEnd_->finish(false, {});
    } catch (const RunError& error) {
      if (request.useLog && error.row() > 0 && goesOnFromRow(routine) && !request.interrupted->load()) {
        // After a failed commit or a lost connection the rows before are
        // not all committed: the run log knows where to go on, not the row.
        errorHint_ = error.rowsBeforeKept()
                         ? tr("Rows before %1 are committed. Fix row %1 in the workbook and use \"Continue where "
                              "it stopped\" to go on from it.")
                               .arg(error.row())
                         : tr("The rows before %1 are not all committed (a commit failed or the connection was "
                              "lost). Use \"Continue where it stopped\": it goes on after the last row the run "
                              "log holds as committed.")
                               .arg(error.row());
      }
      frontEnd_->finish(true, error.withPlace());
    } catch (const Error& error) {
      frontEnd_->finish(true, error.message());
    } catch (const std::exception& error) {
      frontEnd_->finish(true, QString::fromLocal8Bit(error.what()));
    } catch (...) {
      frontEnd_->finish(true, tr("Unexpected error in the conversion."));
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

void TFPrincipal::askRunQuestion(const QString& text) {
  QMessageBox box(QMessageBox::Question, kTitle, text, QMessageBox::Ok | QMessageBox::Cancel, this);
  box.setObjectName(QStringLiteral("PerguntaLinhasNaoLidas"));
  frontEnd_->answer(box.exec() == QMessageBox::Ok);
}

void TFPrincipal::showRunMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, kTitle, text, QMessageBox::Ok, this);
  box.exec();
  frontEnd_->confirm();
}

void TFPrincipal::endRun(bool failed, const QString& error) {
  // finish() is the worker's last call, so the join is immediate.
  worker_.join();
  // The run frame fills the report however the run ends.
  hasReport_ = true;
  outcomesView_->showReport(&report_);
  // A simulation is run to find the rows that fail: they are shown at once.
  if (dryRunAction_->isChecked() && report_.summary().count(Outcome::Failed) > 0) {
    outcomesView_->showOnly(Outcome::Failed);
    outcomesDock_->show();
  }
  endProgress(failed);
  enableChoices(true);
  refreshResumeOffer();
  if (failed) showError(error, errorHint_);
  Q_EMIT runEnded();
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

// The menus -----------------------------------------------------------------

void TFPrincipal::buildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->setObjectName(QStringLiteral("MenuArquivo"));
  openWorkbookAction_ = file->addAction(tr("&Open workbook…"), this, &TFPrincipal::openWorkbook);
  openWorkbookAction_->setObjectName(QStringLiteral("AbrirPlanilha"));
  openWorkbookAction_->setShortcut(QKeySequence::Open);
  saveReportAction_ = file->addAction(tr("&Save report…"), this, &TFPrincipal::saveReport);
  saveReportAction_->setObjectName(QStringLiteral("SalvarRelatorio"));
  saveReportAction_->setShortcut(QKeySequence::Save);
  saveReportAction_->setEnabled(false);
  saveFailedRowsAction_ = file->addAction(tr("Save &failed rows…"), this, &TFPrincipal::saveFailedRows);
  saveFailedRowsAction_->setObjectName(QStringLiteral("SalvarLinhasComErro"));
  saveFailedRowsAction_->setEnabled(false);
  file->addSeparator();
  QAction* quit = file->addAction(tr("&Quit"), this, &QWidget::close);
  quit->setObjectName(QStringLiteral("Sair"));
  quit->setShortcut(QKeySequence::Quit);

  QMenu* routines = menuBar()->addMenu(tr("&Routine"));
  routines->setObjectName(QStringLiteral("MenuRotina"));
  routines->setToolTipsVisible(true);
  routineGroup_ = new QActionGroup(this);
  routineGroup_->setExclusive(true);
  const QString current = routine_ ? fromLatin1(routine_->name) : settings_.routine;
  for (const Routine& routine : allRoutines()) {
    const QString name = fromLatin1(routine.name);
    QAction* action = routines->addAction(name);
    action->setObjectName(name);
    action->setToolTip(QString::fromUtf8(routine.description.data(), static_cast<qsizetype>(routine.description.size())));
    action->setCheckable(true);
    action->setChecked(name == current);
    routineGroup_->addAction(action);
    connect(action, &QAction::triggered, this, [this, name] { chooseRoutine(name); });
  }
  QMenu* view = menuBar()->addMenu(tr("&View"));
  view->setObjectName(QStringLiteral("MenuExibir"));
  view->addAction(outcomesDock_->toggleViewAction());

  routines->addSeparator();
  lastRowAction_ = routines->addAction(tr("Read up to row…"), this, &TFPrincipal::chooseLastRow);
  lastRowAction_->setObjectName(QStringLiteral("LerAteLinha"));
  dryRunAction_ = routines->addAction(tr("Simulate (do not write)"));
  dryRunAction_->setObjectName(QStringLiteral("SimularNaoGravar"));
  dryRunAction_->setCheckable(true);
  connect(dryRunAction_, &QAction::toggled, this, &TFPrincipal::showTitle);

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->setObjectName(QStringLiteral("MenuAjuda"));
  help->addAction(tr("&About…"), this, &TFPrincipal::showAbout)->setObjectName(QStringLiteral("Sobre"));
}

// Which build this is, for whoever reports a fault.
void TFPrincipal::showAbout() {
  QMessageBox::about(this, tr("About"),
                     QStringLiteral("<p><b>%1</b></p><p>%2</p><p>%3</p>")
                         .arg(kTitle.toHtmlEscaped(),
                              tr("Brings municipal spreadsheet data into a Firebird database.").toHtmlEscaped(),
                              tr("Version %1, built from commit %2")
                                  .arg(QLatin1StringView(buildVersion()), QLatin1StringView(buildCommit()))
                                  .toHtmlEscaped()));
}

// The last row the next runs read, for this window's life: a workbook
// longer than its routine's rows is read further on purpose only.
void TFPrincipal::chooseLastRow() {
  const Routine* routine = chosenRoutine();
  if (routine == nullptr || !routine->readsWorkbook()) {
    showError(tr("This routine reads no workbook."));
    return;
  }
  bool ok = false;
  const int row = QInputDialog::getInt(this, kTitle,
                                       tr("Read the workbook up to row (%1 reads up to row %2):")
                                           .arg(fromLatin1(routine->name))
                                           .arg(routine->lastRow),
                                       lastRow_ > 0 ? lastRow_ : routine->lastRow, routine->firstRow, 1048576, 1, &ok);
  if (!ok) return;
  lastRow_ = row == routine->lastRow ? 0 : row;
  showTitle();
}

void TFPrincipal::chooseRoutine(const QString& name) {
  routine_ = nullptr;
  lastRow_ = 0;
  settings_.routine = name;
  rememberChoice();
  showTitle();
  refreshResumeOffer();
}

void TFPrincipal::openWorkbook() {
  const QFileInfo current(settings_.workbook);
  QFileDialog dialog(this, tr("Open workbook"),
                     current.dir().exists() ? current.absolutePath() : QDir::homePath());
  dialog.setObjectName(QStringLiteral("DialogoAbrirPlanilha"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({tr("Workbooks (*.xls *.xlsx *.xlsm *.xltx *.xltm *.ods *.fods *.csv *.txt)"), tr("All files (*)")});
  if (current.isFile()) dialog.selectFile(current.absoluteFilePath());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  settings_.workbook = dialog.selectedFiles().constFirst();
  rememberChoice();
  showTitle();
  refreshResumeOffer();
}

void TFPrincipal::saveReport() {
  if (!hasReport_ || running()) return;
  const QString routineName = routine_ ? fromLatin1(routine_->name) : settings_.routine;
  const QFileInfo workbook(settings_.workbook);
  const QString folder = workbook.dir().exists() ? workbook.absolutePath() : QDir::homePath();

  QFileDialog dialog(this, tr("Save report"), folder);
  dialog.setObjectName(QStringLiteral("DialogoSalvarRelatorio"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The format follows the extension; each filter names one.
  const QStringList suffixes = {QStringLiteral("csv"), QStringLiteral("xlsx"), QStringLiteral("jsonl")};
  const QStringList filters = {tr("Text for spreadsheets (*.csv)"), tr("Excel workbook (*.xlsx)"),
                               tr("JSON lines (*.jsonl)")};
  dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(suffixes[0]);
  connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
    dialog.setDefaultSuffix(suffixes.value(filters.indexOf(filter), suffixes[0]));
  });
  dialog.selectFile(routineName + QStringLiteral(".csv"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;

  const QString path = dialog.selectedFiles().constFirst();
  if (const QString input = inputAt(path); !input.isEmpty()) {
    showError(tr("The report cannot replace %1: the runs read it.").arg(QDir::toNativeSeparators(input)));
    return;
  }
  try {
    report_.save(path);
    statusBar()->showMessage(tr("Report saved to %1").arg(QDir::toNativeSeparators(path)), 10000);
  } catch (const Error& error) {
    showError(error.message());
  }
}

// What the runs read (the workbook, the settings, a local database) that
// `path` names, however spelt: nothing the window saves may take its place.
QString TFPrincipal::inputAt(const QString& path) const {
  for (const QString& input : {settings_.workbook, reportWorkbook_, settings_.sourceFile,
                               settings_.connection.database.contains(u':') ? QString() : settings_.connection.database}) {
    if (!input.isEmpty() && sameFile(path, input)) return input;
  }
  return {};
}

// The rows of the last run that failed or were refused, from the workbook
// it ran on, to be mended and run again.
void TFPrincipal::saveFailedRows() {
  if (!hasReport_ || running() || !reportRoutine_ || !reportRoutine_->readsWorkbook()) return;
  const QFileInfo workbook(reportWorkbook_);
  QFileDialog dialog(this, tr("Save failed rows"), workbook.dir().exists() ? workbook.absolutePath() : QDir::homePath());
  dialog.setObjectName(QStringLiteral("DialogoSalvarLinhasComErro"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({tr("Excel workbook (*.xlsx)")});
  dialog.setDefaultSuffix(QStringLiteral("xlsx"));
  dialog.selectFile(workbook.completeBaseName() + tr("-failed rows") + QStringLiteral(".xlsx"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().constFirst();
  if (const QString input = inputAt(path); !input.isEmpty()) {
    showError(tr("The failed rows cannot replace %1: the runs read it.").arg(QDir::toNativeSeparators(input)));
    return;
  }
  try {
    const int rows = conversor::saveFailedRows(failedRowsSource_, report_.rows(), path);
    statusBar()->showMessage(tr("Failed rows saved to %1: %2").arg(QDir::toNativeSeparators(path)).arg(rows), 10000);
  } catch (const Error& error) {
    showError(error.message());
  }
}

void TFPrincipal::buildOutcomes() {
  outcomesView_ = new OutcomesView(this);
  outcomesDock_ = new QDockWidget(tr("Row outcomes"), this);
  outcomesDock_->setObjectName(QStringLiteral("DockResultados"));
  outcomesDock_->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::RightDockWidgetArea);
  outcomesDock_->setWidget(outcomesView_);
  addDockWidget(Qt::BottomDockWidgetArea, outcomesDock_);
  outcomesDock_->hide();
  QAction* toggle = outcomesDock_->toggleViewAction();
  toggle->setObjectName(QStringLiteral("ResultadosPorLinha"));
  toggle->setText(tr("Row &outcomes"));
}

// The choice is kept for the next start. Not being able to keep it stops
// nothing: the window says so and goes on with the choice.
void TFPrincipal::rememberChoice() {
  try {
    Settings::saveBuildChoice(settings_.choicesFile(), settings_.routine, settings_.workbook);
  } catch (const Error& error) {
    statusBar()->showMessage(tr("The choice is not remembered: %1").arg(error.message()), 20000);
  }
}

void TFPrincipal::showTitle() {
  const Routine* routine = routine_ ? routine_ : findRoutine(settings_.routine);
  QString title = kTitle;
  const QString routineName = routine ? fromLatin1(routine->name) : settings_.routine;
  if (!routineName.isEmpty()) title += QStringLiteral(" - ") + routineName;
  if ((!routine || routine->readsWorkbook()) && !settings_.workbook.isEmpty())
    title += QStringLiteral(" - ") + fileNameOf(settings_.workbook);
  if (lastRow_ > 0) title += u' ' + tr("(up to row %1)").arg(lastRow_);
  if (dryRunAction_ && dryRunAction_->isChecked()) title += u' ' + tr("(dry run)");
  setWindowTitle(title);
}

void TFPrincipal::enableChoices(bool enabled) {
  openWorkbookAction_->setEnabled(enabled);
  routineGroup_->setEnabled(enabled);
  dryRunAction_->setEnabled(enabled);
  lastRowAction_->setEnabled(enabled);
  saveReportAction_->setEnabled(enabled && hasReport_);
  saveFailedRowsAction_->setEnabled(enabled && hasReport_ && reportRoutine_.has_value() &&
                                    reportRoutine_->readsWorkbook());
}

// The status bar -------------------------------------------------------------

void TFPrincipal::buildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  progressBar_ = new QProgressBar(bar);
  progressBar_->setObjectName(QStringLiteral("ProgressBar"));
  progressBar_->setFixedWidth(80);
  progressBar_->setRange(0, 1);
  progressBar_->setValue(0);
  elapsedLabel_ = new QLabel(bar);
  elapsedLabel_->setObjectName(QStringLiteral("Decorrido"));
  timeLeftLabel_ = new QLabel(bar);
  timeLeftLabel_->setObjectName(QStringLiteral("Restante"));
  // The summary can be longer than the window is wide: it is cut rather
  // than widen the window.
  summaryLabel_ = new ElidedLabel(bar);
  summaryLabel_->setObjectName(QStringLiteral("Resumo"));
  summaryLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bar->addWidget(progressBar_);
  bar->addWidget(elapsedLabel_);
  bar->addWidget(timeLeftLabel_);
  bar->addWidget(summaryLabel_, 1);
  outcomesButton_ = new QToolButton(bar);
  outcomesButton_->setObjectName(QStringLiteral("BotaoResultados"));
  outcomesButton_->setDefaultAction(outcomesDock_->toggleViewAction());
  outcomesButton_->setAutoRaise(true);
  bar->addPermanentWidget(outcomesButton_);

  clock_ = new QTimer(this);
  clock_->setInterval(1000);
  connect(clock_, &QTimer::timeout, this, &TFPrincipal::showTimes);
}

void TFPrincipal::startProgress() {
  done_ = 0;
  total_ = 0;
  progressBar_->setRange(0, 0);  // busy until the first row tells how many
  summaryLabel_->setFullText({});
  elapsedLabel_->show();
  timeLeftLabel_->show();
  runClock_.start();
  clock_->start();
  showTimes();
}

void TFPrincipal::showProgress(int done, int total) {
  done_ = done;
  total_ = total;
  if (total > 0) {
    progressBar_->setRange(0, total);
    progressBar_->setValue(std::min(done, total));
  } else {
    progressBar_->setRange(0, 0);
  }
  showTimes();
}

void TFPrincipal::showTimes() {
  const qint64 elapsed = runClock_.elapsed();
  elapsedLabel_->setText(tr("Elapsed %1").arg(clockText(elapsed)));
  if (total_ > 0 && done_ > 0 && done_ <= total_)
    timeLeftLabel_->setText(tr("%1 left").arg(clockText(elapsed * (total_ - done_) / done_)));
  else
    timeLeftLabel_->clear();
}

void TFPrincipal::endProgress(bool failed) {
  clock_->stop();
  // A run that never told how many rows it had ends the busy bar.
  if (progressBar_->maximum() == 0) {
    progressBar_->setRange(0, 1);
    progressBar_->setValue(failed ? 0 : 1);
  }
  // The summary holds the time the run took.
  elapsedLabel_->hide();
  timeLeftLabel_->hide();
  summaryLabel_->setFullText(report_.summary().text());
}

}  // namespace conversor::app
