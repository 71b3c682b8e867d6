// The offer to go on with a stopped run ("Continuar de onde parou"): the
// look in the run log and the button that goes on.

#include "app/TFPrincipal.h"

#include <QMessageBox>
#include <QPushButton>

#include "app/WindowTexts.h"
#include "routines/RunLog.h"

namespace conversor::app {

// The log is read off the window's thread: a database out of reach must not
// freeze the window.
void TFPrincipal::refreshResumeOffer() {
  if (offerCheck_.joinable()) offerCheck_.join();
  continueButton_->hide();
  if (settings_.runLog) offerCheck_ = std::thread([this] { checkResumeOffer(); });
}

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

}  // namespace conversor::app
