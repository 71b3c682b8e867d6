// What the window saves of the last run: its report and its failed rows,
// never over a file the runs read.

#include "app/TFPrincipal.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStatusBar>

#include "app/WindowTexts.h"
#include "routines/FailedRows.h"

namespace conversor::app {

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

}  // namespace conversor::app
