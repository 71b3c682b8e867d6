// The table of outcomes alone, over a report made by hand: a filter and a
// search keep the order chosen and the selected rows they still show.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <algorithm>
#include <set>
#include <vector>

#include "app/OutcomesView.h"

namespace conversor::app {
namespace {

// Rows 2 to 13: keys in another order than the rows, every third row
// failed with a detail in mixed case.
void fill(OutcomeReport& report) {
  for (int row = 2; row <= 13; ++row) {
    const auto outcome = row % 3 == 1 ? Outcome::Failed : row % 3 == 0 ? Outcome::Updated : Outcome::NotFound;
    report.add({.row = row,
                .key = QStringLiteral("K%1").arg(row * 7 % 12, 2, 10, QLatin1Char('0')),
                .outcome = outcome,
                .detail = outcome == Outcome::Failed ? QStringLiteral("Área RECUSADA na linha %1").arg(row)
                                                     : QStringLiteral("área %1,25").arg(row)});
  }
}

// The report's rows on the table's lines, top to bottom.
std::vector<int> linesOf(const QTableView& table) {
  std::vector<int> rows;
  for (int line = 0; line < table.model()->rowCount(); ++line)
    rows.push_back(table.model()->index(line, OutcomesModel::RowColumn).data().toInt());
  return rows;
}

std::set<int> selectedOf(const QTableView& table) {
  std::set<int> rows;
  for (const QModelIndex& index : table.selectionModel()->selectedRows(OutcomesModel::RowColumn))
    rows.insert(index.data().toInt());
  return rows;
}

// The rows of the report that `keep` keeps, by key, last first.
template <typename Keep>
std::vector<int> byKeyDescending(const OutcomeReport& report, Keep keep) {
  std::vector<RowOutcome> rows;
  std::copy_if(report.rows().begin(), report.rows().end(), std::back_inserter(rows), keep);
  std::sort(rows.begin(), rows.end(), [](const RowOutcome& a, const RowOutcome& b) { return a.key > b.key; });
  std::vector<int> numbers;
  for (const RowOutcome& row : rows) numbers.push_back(row.row);
  return numbers;
}

TEST(OutcomesTable, AFilterOrASearchKeepsTheOrderChosenAndTheSelectedRowsItStillShows) {
  OutcomeReport report;
  fill(report);
  OutcomesView view;
  view.showReport(&report);
  auto* table = view.findChild<QTableView*>(QStringLiteral("TabelaResultados"));
  auto* outcomeBox = view.findChild<QComboBox*>(QStringLiteral("FiltroResultado"));
  auto* searchBox = view.findChild<QLineEdit*>(QStringLiteral("BuscaResultado"));
  ASSERT_TRUE(table && outcomeBox && searchBox);
  EXPECT_EQ(linesOf(*table), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));

  table->sortByColumn(OutcomesModel::KeyColumn, Qt::DescendingOrder);
  const auto all = [](const RowOutcome&) { return true; };
  const auto failed = [](const RowOutcome& row) { return row.outcome == Outcome::Failed; };
  ASSERT_EQ(linesOf(*table), byKeyDescending(report, all));

  // Rows 4 and 7 failed, row 6 was updated.
  for (const int row : {4, 6, 7}) {
    const auto lines = linesOf(*table);
    const int line = int(std::find(lines.begin(), lines.end(), row) - lines.begin());
    table->selectionModel()->select(table->model()->index(line, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  ASSERT_EQ(selectedOf(*table), (std::set<int>{4, 6, 7}));

  view.showOnly(Outcome::Failed);
  EXPECT_EQ(linesOf(*table), byKeyDescending(report, failed));
  EXPECT_EQ(selectedOf(*table), (std::set<int>{4, 7}));
  // Another order with the filter on: the filter keeps it, and the
  // selection follows its rows.
  table->sortByColumn(OutcomesModel::RowColumn, Qt::DescendingOrder);
  EXPECT_EQ(linesOf(*table), (std::vector<int>{13, 10, 7, 4}));
  EXPECT_EQ(selectedOf(*table), (std::set<int>{4, 7}));
  table->sortByColumn(OutcomesModel::KeyColumn, Qt::DescendingOrder);

  // Key or detail, whatever the case, blanks around the text ignored.
  struct Search {
    const char* text;
    std::vector<int> rows;  // shown with the failed rows kept, by key last first
  };
  const Search searches[] = {
      {" área recusada ", byKeyDescending(report, failed)},
      {"linha 1", {10, 13}},  // in the detail
      {"k0", byKeyDescending(report, [](const RowOutcome& row) {
         return row.outcome == Outcome::Failed && row.key.startsWith(u"K0");
       })},
      {"nothing like it", {}},
  };
  for (const Search& search : searches) {
    searchBox->setText(QString::fromUtf8(search.text));
    EXPECT_EQ(linesOf(*table), search.rows) << search.text;
  }

  // Everything again, in the order chosen.
  searchBox->clear();
  outcomeBox->setCurrentIndex(0);
  EXPECT_EQ(linesOf(*table), byKeyDescending(report, all));

  // The next report is shown in the order and with the filter chosen.
  OutcomeReport next;
  fill(next);
  view.showOnly(Outcome::Failed);
  view.showReport(&next);
  EXPECT_EQ(linesOf(*table), byKeyDescending(next, failed));
}

}  // namespace
}  // namespace conversor::app
