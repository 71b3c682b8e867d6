/*
 * Shows a report's rows in a table through two layers of row numbers: order_ holds positions in
 * the report's vector in sorted order, and shown_ holds those that pass the filter. A sort
 * rebuilds both, while a change of outcome or search rebuilds only shown_, and both go through
 * relayout so that the selection follows its rows. The view feeds the model from its filter box,
 * search box and table header. The model only borrows the rows, so the report must outlive its
 * display or be replaced through showReport first.
 */
#include "app/OutcomesView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <numeric>

namespace conversor::app {

QString outcomeText(Outcome outcome) {
  switch (outcome) {
    case Outcome::Updated: return OutcomesModel::tr("updated");
    case Outcome::Created: return OutcomesModel::tr("created");
    case Outcome::Counted: return OutcomesModel::tr("counted");
    case Outcome::NotFound: return OutcomesModel::tr("not found");
    case Outcome::Skipped: return OutcomesModel::tr("skipped");
    case Outcome::Refused: return OutcomesModel::tr("refused");
    case Outcome::Failed: return OutcomesModel::tr("failed");
    case Outcome::Unchanged: return OutcomesModel::tr("unchanged");
  }
  // Reached only by a value outside the enumerators above, which gets an empty text.
  return {};
}

// A reset rather than a relayout: line numbers of the former rows mean nothing in the new ones, so
// persistent indexes are dropped, not moved. orderRows must come before keepShown, which reads
// order_.
void OutcomesModel::setRows(const std::vector<RowOutcome>* rows) {
  beginResetModel();
  rows_ = rows;
  orderRows();
  keepShown();
  endResetModel();
}

void OutcomesModel::setOutcome(std::optional<Outcome> outcome) {
  if (outcome == outcome_) return;
  outcome_ = outcome;
  relayout(NoLayoutChangeHint);
}

void OutcomesModel::setSearch(const QString& text) {
  const QString search = text.trimmed();
  if (search == search_) return;
  search_ = search;
  relayout(NoLayoutChangeHint);
}

// A column outside the table, such as the -1 a view uses for no sorting, leaves the present order
// in place.
void OutcomesModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= ColumnCount) return;
  sortColumn_ = column;
  sortOrder_ = order;
  relayout(VerticalSortHint);
}

bool OutcomesModel::shows(const RowOutcome& line) const {
  if (outcome_ && line.outcome != *outcome_) return false;
  return search_.isEmpty() || line.key.contains(search_, Qt::CaseInsensitive) ||
         line.detail.contains(search_, Qt::CaseInsensitive);
}

// Straight from the rows, without a QVariant per comparison: a sort of
// 100,000 lines makes some two million of them. The outcomes' places are
// found once, not by translating two outcomes per comparison. A stable
// sort, because a comparison of texts by locale need not be a strict weak
// order, which std::sort may run past its range on.
void OutcomesModel::orderRows() {
  // Positions count from 0 in the vector and are not the row numbers shown: three rows start as 0,
  // 1, 2, whatever their row fields hold.
  order_.resize(rows_ != nullptr ? rows_->size() : 0);
  std::iota(order_.begin(), order_.end(), 0);
  if (order_.empty()) return;
  std::array<int, kOutcomeCount> place{};
  std::array<Outcome, kOutcomeCount> outcomes{};
  for (int i = 0; i < kOutcomeCount; ++i) outcomes[std::size_t(i)] = Outcome(i);
  std::stable_sort(outcomes.begin(), outcomes.end(),
                   [](Outcome a, Outcome b) { return outcomeText(a).localeAwareCompare(outcomeText(b)) < 0; });
  // Turns the sorted list round, from rank-to-outcome into outcome-to-rank. With the English texts
  // "created" sorts before "failed", so Created gets the lower place whatever the enumerators' own
  // values.
  for (int i = 0; i < kOutcomeCount; ++i) place[std::size_t(outcomes[std::size_t(i)])] = i;

  const std::vector<RowOutcome>& rows = *rows_;
  const int column = sortColumn_;
  auto less = [&rows, &place, column](int left, int right) {
    const RowOutcome& a = rows[std::size_t(left)];
    const RowOutcome& b = rows[std::size_t(right)];
    switch (column) {
      case KeyColumn:
        if (const int order = a.key.localeAwareCompare(b.key); order != 0) return order < 0;
        break;
      case OutcomeColumn:
        if (a.outcome != b.outcome) return place[std::size_t(a.outcome)] < place[std::size_t(b.outcome)];
        break;
      case DetailColumn:
        if (const int order = a.detail.localeAwareCompare(b.detail); order != 0) return order < 0;
        break;
      default: break;
    }
    // Reached by the row column and by ties in the others.
    return a.row < b.row;
  };
  // Descending swaps the arguments instead of negating the result, since a negated less would call
  // equal lines smaller both ways. Ties turn round too: rows 3 and 7 with the same key are listed
  // 7, 3.
  if (sortOrder_ == Qt::AscendingOrder)
    std::stable_sort(order_.begin(), order_.end(), less);
  else
    std::stable_sort(order_.begin(), order_.end(), [&less](int left, int right) { return less(right, left); });
}

// Filters in the sequence of order_, so the lines kept need no sort of their own.
void OutcomesModel::keepShown() {
  shown_.clear();
  if (rows_ == nullptr) return;
  if (!outcome_ && search_.isEmpty()) {
    shown_ = order_;
    return;
  }
  for (const int row : order_)
    if (shows((*rows_)[std::size_t(row)])) shown_.push_back(row);
}

void OutcomesModel::relayout(LayoutChangeHint hint) {
  Q_EMIT layoutAboutToBeChanged({}, hint);
  // Asked after the signal: the selection makes its persistent indexes in
  // answer to it.
  const QModelIndexList before = persistentIndexList();
  // Each index's line is translated into its report position while shown_ is still the old one;
  // after keepShown the same line may stand for another row.
  std::vector<int> rowsBefore;
  rowsBefore.reserve(std::size_t(before.size()));
  for (const QModelIndex& index : before) rowsBefore.push_back(shown_[std::size_t(index.row())]);

  if (hint == VerticalSortHint) orderRows();
  keepShown();

  if (!before.isEmpty()) {
    // The inverse of shown_: with shown_ {4, 1, 7}, lineOf[4] is 0, lineOf[1] is 1, lineOf[7] is 2
    // and the rest stay -1, meaning filtered out. One pass builds it, so a large selection needs
    // no search per index.
    std::vector<int> lineOf(rows_ != nullptr ? rows_->size() : 0, -1);
    for (std::size_t line = 0; line < shown_.size(); ++line) lineOf[std::size_t(shown_[line])] = int(line);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
      const int line = lineOf[std::size_t(rowsBefore[std::size_t(i)])];
      after.push_back(line >= 0 ? index(line, before[i].column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
  }
  Q_EMIT layoutChanged({}, hint);
}

// A table has no children, so a valid parent, which is a cell, has no rows.
int OutcomesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(shown_.size());
}

int OutcomesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant OutcomesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || rows_ == nullptr) return {};
  const RowOutcome& line = rowAt(index.row());
  // Must stand before the role check below, which answers all other roles but display and tooltip
  // with nothing. The tooltip repeats the cell's text, readable there when the column cuts it
  // short.
  if (role == Qt::TextAlignmentRole && index.column() == RowColumn)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  switch (index.column()) {
    case RowColumn: return line.row;
    case KeyColumn: return line.key;
    case OutcomeColumn: return outcomeText(line.outcome);
    case DetailColumn: return line.detail;
    default: return {};
  }
}

QVariant OutcomesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  switch (section) {
    case RowColumn: return tr("Row");
    case KeyColumn: return tr("Key");
    case OutcomeColumn: return tr("Outcome");
    case DetailColumn: return tr("Detail");
    default: return {};
  }
}

OutcomesView::OutcomesView(QWidget* parent)
    : QWidget(parent),
      model_(new OutcomesModel(this)),
      outcomeBox_(new QComboBox(this)),
      searchBox_(new QLineEdit(this)),
      table_(new QTableView(this)) {
  setObjectName(QStringLiteral("Resultados"));
  outcomeBox_->setObjectName(QStringLiteral("FiltroResultado"));
  outcomeBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  searchBox_->setObjectName(QStringLiteral("BuscaResultado"));
  searchBox_->setPlaceholderText(tr("Search key or detail"));
  searchBox_->setClearButtonEnabled(true);

  table_->setObjectName(QStringLiteral("TabelaResultados"));
  table_->setModel(model_);
  table_->setSortingEnabled(true);
  // Enabling sorting sorts at once by whatever the header's indicator holds, so the starting
  // column and direction are set after it.
  table_->sortByColumn(OutcomesModel::RowColumn, Qt::AscendingOrder);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setWordWrap(false);
  table_->verticalHeader()->hide();
  // Every line one text high: the view then lays out 100,000 lines
  // without measuring them.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setColumnWidth(OutcomesModel::RowColumn, 60);
  table_->setColumnWidth(OutcomesModel::KeyColumn, 120);
  table_->setColumnWidth(OutcomesModel::OutcomeColumn, 110);

  auto* copy = new QAction(tr("Copy"), table_);
  copy->setObjectName(QStringLiteral("CopiarResultados"));
  copy->setShortcut(QKeySequence::Copy);
  // Limits the shortcut to focus within the table, so that the copy key in the search box still
  // copies the text selected there.
  copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(copy, &QAction::triggered, this, &OutcomesView::copySelection);
  table_->addAction(copy);
  table_->setContextMenuPolicy(Qt::ActionsContextMenu);

  auto* bar = new QHBoxLayout;
  auto* outcomeLabel = new QLabel(tr("Outcome:"), this);
  outcomeLabel->setBuddy(outcomeBox_);
  bar->addWidget(outcomeLabel);
  bar->addWidget(outcomeBox_);
  bar->addWidget(searchBox_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(bar);
  layout->addWidget(table_, 1);

  connect(outcomeBox_, &QComboBox::currentIndexChanged, this, &OutcomesView::filterChosen);
  connect(searchBox_, &QLineEdit::textChanged, model_, &OutcomesModel::setSearch);
  fillFilter({});
}

// The rows go in first, still under the old filter; fillFilter then settles which outcome stays
// chosen.
void OutcomesView::showReport(const OutcomeReport* report) {
  model_->setRows(report != nullptr ? &report->rows() : nullptr);
  fillFilter(report != nullptr ? report->summary() : RunSummary());
}

// An outcome without rows has no item in the box, so findData gives -1 and the present filter
// stays. Otherwise the change of item reaches the model through filterChosen.
void OutcomesView::showOnly(Outcome outcome) {
  const int item = outcomeBox_->findData(int(outcome));
  if (item >= 0) outcomeBox_->setCurrentIndex(item);
}

// "All (9,998)", then each outcome the run had, with its count.
void OutcomesView::fillFilter(const RunSummary& summary) {
  // Clearing and refilling the box would signal changes of index and filter the model for passing
  // states. With signals blocked, the last line applies the final choice by hand.
  const QSignalBlocker quiet(outcomeBox_);
  const QVariant chosen = outcomeBox_->currentData();
  const QLocale locale;
  outcomeBox_->clear();
  // Carries no data, and filterChosen takes that as no filter.
  outcomeBox_->addItem(tr("All (%1)").arg(locale.toString(summary.rowsRead)));
  for (int i = 0; i < kOutcomeCount; ++i) {
    if (summary.byOutcome[std::size_t(i)] == 0) continue;
    outcomeBox_->addItem(
        QStringLiteral("%1 (%2)").arg(outcomeText(Outcome(i)), locale.toString(summary.byOutcome[std::size_t(i)])), i);
  }
  // Keeps the user's choice across runs where it can: if Failed was chosen and the new run has no
  // failed rows, findData gives -1 and max turns it into item 0, all rows.
  const int again = chosen.isValid() ? outcomeBox_->findData(chosen) : 0;
  outcomeBox_->setCurrentIndex(std::max(again, 0));
  filterChosen(outcomeBox_->currentIndex());
}

void OutcomesView::filterChosen(int index) {
  const QVariant outcome = outcomeBox_->itemData(index);
  model_->setOutcome(outcome.isValid() ? std::optional(Outcome(outcome.toInt())) : std::nullopt);
}

void OutcomesView::copySelection() const {
  QModelIndexList rows = table_->selectionModel()->selectedRows();
  // The selection lists rows in the order they were picked; the copy follows the table from top to
  // bottom.
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList lines;
  for (const QModelIndex& index : rows) {
    QStringList fields;
    // Tabs and line feeds inside a field become spaces, since they separate fields and lines in
    // the copied text: a detail with one tab would otherwise fill two columns when pasted.
    for (int column = 0; column < OutcomesModel::ColumnCount; ++column)
      fields << model_->index(index.row(), column).data().toString().replace(u'\t', u' ').replace(u'\n', u' ');
    lines << fields.join(u'\t');
  }
  // With nothing selected the clipboard keeps what it had.
  if (!lines.isEmpty()) QApplication::clipboard()->setText(lines.join(u'\n') + u'\n');
}

}  // namespace conversor::app
