// Beside the form: the status bar (a run's progress and times, then its
// summary) and the dock of the last run's outcomes row by row.

#include "app/TFPrincipal.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "app/OutcomesView.h"

namespace conversor::app {

namespace {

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
