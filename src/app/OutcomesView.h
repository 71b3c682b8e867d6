#pragma once

// The last run's outcomes as a table: one line per row (row, key, outcome,
// detail), a filter by outcome that shows how many rows had each, a search
// over key and detail, sorting by any column and copying the selected
// lines. The model reads the report's rows where they are: a run of
// 100,000 rows costs the table no copy of them.

#include <QAbstractTableModel>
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

// The report's rows as the table shows them: those of the chosen outcome
// whose key or detail holds the searched text, in the chosen order.
//
// Sorting and filtering live here rather than in a QSortFilterProxyModel:
// the proxy hides rows range by range, renumbering every row that stays
// after each range, so a filter that hid seven rows in eight of 100,000
// took six seconds and each doubling of the rows five times as long. Here
// a sort orders all rows once, and a filter or a search is one pass over
// that order; both keep the selected rows that stay in view selected.
class OutcomesModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { RowColumn, KeyColumn, OutcomeColumn, DetailColumn, ColumnCount };

  using QAbstractTableModel::QAbstractTableModel;
  // The rows stay the caller's; they must not change while the model shows
  // them (the window refills the model after each run). The order and the
  // filter chosen stay.
  void setRows(const std::vector<RowOutcome>* rows);
  // The report's row shown on line `line` of the table.
  const RowOutcome& rowAt(int line) const { return (*rows_)[std::size_t(shown_[std::size_t(line)])]; }

  // Keeps the lines of one outcome (or all, nullopt).
  void setOutcome(std::optional<Outcome> outcome);
  // Keeps the lines whose key or detail holds `text`, whatever its case;
  // blank keeps all.
  void setSearch(const QString& text);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // The row column by number, the others as the users' language sorts
  // texts; equal lines by row.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 private:
  bool shows(const RowOutcome& line) const;
  void orderRows();
  void keepShown();
  // Lays the lines out again after a change of order or filter, moving the
  // persistent indexes (the selection's, the current line's) with their
  // rows, or dropping them where their row is no longer shown.
  void relayout(LayoutChangeHint hint);

  const std::vector<RowOutcome>* rows_ = nullptr;
  std::vector<int> order_;  // every row of rows_, in the order chosen
  std::vector<int> shown_;  // those of order_ that the filter keeps
  int sortColumn_ = RowColumn;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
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
  QComboBox* outcomeBox_;
  QLineEdit* searchBox_;
  QTableView* table_;
};

}  // namespace conversor::app
