#pragma once

// The last run's outcomes as a table: one line per row (row, key, outcome,
// detail), a filter by outcome that shows how many rows had each, a search
// over key and detail, sorting by any column and copying the selected
// lines. The model reads the report's rows where they are: a run of
// 100,000 rows costs the table no copy of them.

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QWidget>
#include <optional>
#include <vector>

#include "routines/Outcome.h"

class QComboBox;
class QLineEdit;
class QTableView;

namespace conversor::app {

// The outcome in the users' language, as the table shows it.
QString outcomeText(Outcome outcome);

class OutcomesModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { RowColumn, KeyColumn, OutcomeColumn, DetailColumn, ColumnCount };

  using QAbstractTableModel::QAbstractTableModel;
  // The rows stay the caller's; they must not change while the model shows
  // them (the window refills the model after each run).
  void setRows(const std::vector<RowOutcome>* rows);
  const RowOutcome& rowAt(int row) const { return (*rows_)[std::size_t(row)]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  const std::vector<RowOutcome>* rows_ = nullptr;
};

// Keeps the lines of one outcome (or all) whose key or detail holds the
// searched text; sorts the row column by number.
class OutcomesFilter : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void setOutcome(std::optional<Outcome> outcome);
  void setSearch(const QString& text);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  const OutcomesModel* outcomes() const { return static_cast<const OutcomesModel*>(sourceModel()); }
  std::optional<Outcome> outcome_;
  QString search_;
};

class OutcomesView : public QWidget {
  Q_OBJECT

 public:
  explicit OutcomesView(QWidget* parent = nullptr);
  // Shows the report's rows and the counts of its summary; null: none.
  void showReport(const OutcomeReport* report);
  // Keeps the rows of one outcome in view, as its filter item does.
  void showOnly(Outcome outcome);
  // Puts the selected lines on the clipboard, tab between fields.
  void copySelection() const;

 private:
  void fillFilter(const RunSummary& summary);
  void filterChosen(int index);

  OutcomesModel* model_;
  OutcomesFilter* filter_;
  QComboBox* outcomeBox_;
  QLineEdit* searchBox_;
  QTableView* table_;
};

}  // namespace conversor::app
