// The sheet's storage as the readers fill it: rows whose cells lie close
// together or far apart, rows given in pieces or out of order, and the limit
// on the cells of a sheet.

#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <cstring>
#include <limits>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "workbook/SheetBuilder.h"
#include "workbook/Workbook.h"

namespace conversor {
namespace {

// Builds sheets in memory, by whole rows, by single cells or through the builder, then reads them
// back and compares with what went in. Small helpers turn short lists of columns and texts into
// cells, and cells back into plain strings, so that a table of cases can drive each storage
// layout. Rows count from 1 and columns from 0. The builder takes cells in the file's order and
// gives up its sheet on finish, after which the reads begin. The last tests cross the cell limit
// and expect the refusal.
Cell text(const char* value) {
  Cell cell;
  cell.kind = Cell::Kind::Text;
  cell.text = QString::fromUtf8(value);
  return cell;
}

// The text of a cell, "" for an empty one.
std::string at(const Sheet& sheet, int row, int column) {
  const Cell& cell = sheet.at(row, column);
  // A stored empty text gives "" too, so this helper can't tell it from a missing cell; tests that
  // care compare the kind.
  return cell.kind == Cell::Kind::Empty ? std::string() : cell.text.toStdString();
}

using Cells = std::vector<std::pair<int, Cell>>;

// Order and repeated columns are kept as listed, since some cases are about exactly that.
Cells cells(std::initializer_list<std::pair<int, const char*>> list) {
  Cells result;
  for (const auto& [column, value] : list) result.emplace_back(column, text(value));
  return result;
}

TEST(Sheet, RowsNearAndFarReadAlike) {
  const struct {
    const char* name;
    std::initializer_list<std::pair<int, const char*>> given;
    int columnCount;
    std::vector<std::pair<int, const char*>> expected;  // read back, with empties around them
  } cases[] = {
      {"close together", {{0, "a"}, {1, "b"}, {3, "d"}}, 4, {{0, "a"}, {1, "b"}, {2, ""}, {3, "d"}, {4, ""}}},
      {"one far", {{65535, "z"}}, 65536, {{0, ""}, {65534, ""}, {65535, "z"}, {65536, ""}}},
      {"near and far", {{0, "a"}, {2, "c"}, {40000, "m"}, {65535, "z"}},
       65536,
       {{0, "a"}, {1, ""}, {2, "c"}, {3, ""}, {39999, ""}, {40000, "m"}, {40001, ""}, {65535, "z"}}},
      {"out of order, a column twice: the later stays",
       {{9000, "x"}, {5, "f"}, {9000, "y"}, {0, "a"}},
       9001,
       {{0, "a"}, {5, "f"}, {9000, "y"}}},
      {"close, a column twice", {{1, "x"}, {0, "a"}, {1, "b"}}, 2, {{0, "a"}, {1, "b"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sheet sheet;
    Cells given = cells(c.given);
    // Row 2 leaves an empty row on either side: row 1, skipped over, and row 3, past the last.
    sheet.setRow(2, given);
    EXPECT_EQ(sheet.lastRow(), 2);
    EXPECT_EQ(sheet.columnCount(1), 0);
    // The count is the highest column plus one, not the number of cells nor the last one given:
    // 9000, 5, 9000, 0 gives 9001.
    EXPECT_EQ(sheet.columnCount(2), c.columnCount);
    EXPECT_EQ(sheet.columnCount(3), 0);
    for (const auto& [column, value] : c.expected) EXPECT_EQ(at(sheet, 2, column), value) << "column " << column;
    EXPECT_EQ(at(sheet, 1, 0), "");
    // A column before A reads as empty instead of failing.
    EXPECT_EQ(at(sheet, 2, -1), "");
  }
}

// A row given again keeps its other cells, whichever way it is stored
// before and after.
TEST(Sheet, ARowGivenInPiecesKeepsEveryPiece) {
  const struct {
    const char* name;
    std::initializer_list<std::pair<int, const char*>> first;
    std::initializer_list<std::pair<int, const char*>> second;
    std::vector<std::pair<int, const char*>> expected;
  } cases[] = {
      {"close, then closer", {{0, "a"}, {2, "c"}}, {{1, "b"}, {2, "C"}}, {{0, "a"}, {1, "b"}, {2, "C"}}},
      {"close, then far", {{0, "a"}, {1, "b"}}, {{60000, "z"}}, {{0, "a"}, {1, "b"}, {60000, "z"}}},
      {"far, then close", {{60000, "z"}}, {{0, "a"}, {60000, "Z"}}, {{0, "a"}, {59999, ""}, {60000, "Z"}}},
      {"far, then filled in", {{30, "z"}}, {{0, "a"}, {1, "b"}, {2, "c"}, {3, "d"}, {4, "e"}, {5, "f"}, {6, "g"}, {7, "h"}},
       {{0, "a"}, {7, "h"}, {8, ""}, {30, "z"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sheet sheet;
    Cells first = cells(c.first);
    Cells second = cells(c.second);
    sheet.setRow(1, first);
    // The second call merges into the row: its columns replace those of the same number and the
    // others stay. With a and c in columns 0 and 2, giving b in 1 and C in 2 leaves a, b, C.
    sheet.setRow(1, second);
    for (const auto& [column, value] : c.expected) EXPECT_EQ(at(sheet, 1, column), value) << "column " << column;
  }
  // The same merging one cell at a time, the far cell first. The nearer cell that follows must not
  // shrink the count, which stays at 65535 + 1.
  Sheet sheet;
  sheet.set(1, 65535, text("far"));
  sheet.set(1, 3, text("near"));
  sheet.set(1, 65535, text("again"));
  EXPECT_EQ(at(sheet, 1, 3), "near");
  EXPECT_EQ(at(sheet, 1, 65535), "again");
  EXPECT_EQ(sheet.columnCount(1), 65536);
}

// Cell is filled by position, so the arguments here follow the order of its members.
Cell value(Cell::Kind kind, NumberStyle style, bool boolean, double number, QString text) {
  return Cell{kind, style, boolean, number, std::move(text)};
}

// Numbers are compared by their bits because == would take -0.0 for 0. NaN is the exception: any
// NaN matches any other, whatever its bits.
bool sameCell(const Cell& a, const Cell& b) {
  const bool sameNumber = std::memcmp(&a.number, &b.number, sizeof a.number) == 0 ||
                          (std::isnan(a.number) && std::isnan(b.number));
  return a.kind == b.kind && a.style == b.style && a.boolean == b.boolean && sameNumber && a.text == b.text;
}

// Every value as it went in, read by address and by stepping through the
// row, in a row of cells from A on and in one with gaps.
TEST(Sheet, EveryValueReadsBackExactly) {
  using K = Cell::Kind;
  using S = NumberStyle;
  // No value here is of kind Empty, so a cursor must stop at every one, the empty text included.
  const std::vector<Cell> values = {
      value(K::Number, S::General, false, 0, {}),
      value(K::Number, S::General, false, -0.0, {}),
      value(K::Number, S::Currency, false, 1234.5, {}),
      value(K::Number, S::DateTime, false, 45000, {}),
      value(K::Number, S::General, false, -123456789012345, {}),
      value(K::Number, S::General, false, 9007199254740992.0, {}),  // 2^53: past the short integers
      value(K::Number, S::General, false, -9007199254740991.0, {}),
      value(K::Number, S::General, false, 1e300, {}),
      value(K::Number, S::General, false, std::numeric_limits<double>::infinity(), {}),
      value(K::Number, S::General, false, std::numeric_limits<double>::quiet_NaN(), {}),
      value(K::Number, S::General, false, std::numeric_limits<double>::denorm_min(), {}),
      value(K::Boolean, S::General, true, 0, {}),
      value(K::Boolean, S::General, false, 0, {}),
      value(K::Text, S::General, false, 0, QString()),
      value(K::Text, S::General, false, 0, u"AÇÃO ÿ"_qs),       // Latin-1
      value(K::Text, S::General, false, 0, u"€ 王 𝄞"_qs),       // beyond it, a surrogate pair too
      value(K::Text, S::General, false, 0, QString(3, QChar(0))),
      value(K::Error, S::General, false, 0, u"#N/A"_qs),
  };
  for (const int gap : {1, 7}) {
    SCOPED_TRACE(gap == 1 ? "from A on" : "with gaps");
    Sheet sheet;
    std::vector<std::pair<int, Cell>> row;
    for (std::size_t i = 0; i < values.size(); ++i) row.emplace_back(static_cast<int>(i) * gap, values[i]);
    sheet.setRow(3, row);
    // With 18 values the last index is 17: 18 columns at gap 1, and 17 * 7 + 1 = 120 at gap 7.
    EXPECT_EQ(sheet.columnCount(3), static_cast<int>(values.size() - 1) * gap + 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
      EXPECT_TRUE(sameCell(sheet.at(3, static_cast<int>(i) * gap), values[i])) << "cell " << i;
      if (gap > 1) {
        EXPECT_EQ(sheet.at(3, static_cast<int>(i) * gap + 1).kind, Cell::Kind::Empty) << "after " << i;
      }
    }
    std::size_t seen = 0;
    // The cursor starts before the first cell, so next() comes before any read. It steps over the
    // gaps: at gap 7 the columns are 0, 7, 14 and so on.
    for (Sheet::RowCursor cursor(sheet, 3); cursor.next(); ++seen) {
      // Stops the test before a surplus cell could index past the end of values.
      ASSERT_LT(seen, values.size());
      EXPECT_EQ(cursor.column(), static_cast<int>(seen) * gap);
      Cell read = cursor.value();
      // The cursor hands out the text separately; it is put into the cell so that sameCell
      // compares it as well.
      read.text = cursor.text().toString();
      EXPECT_TRUE(sameCell(read, values[seen])) << "cell " << seen;
    }
    // Without this count, a cursor that ended early would pass.
    EXPECT_EQ(seen, values.size());
    EXPECT_FALSE(Sheet::RowCursor(sheet, 2).next());
    EXPECT_FALSE(Sheet::RowCursor(sheet, 4).next());
  }
}

TEST(Sheet, TextsOfEveryLengthAndRecurringTextsReadBack) {
  // The limit is well above the 4 + 2 * 20000 = 40004 cells added below.
  SheetBuilder builder(1000000);
  // Longer than a chunk of the sheet's storage.
  const QString huge = QString(1500000, u'x') + u"é"_qs;
  // These characters lie outside Latin-1, while the text above stays within it, so both widths are
  // tried at great length. The short texts before and after show whether the neighbours survive.
  const QString wideHuge = QString(700000, u'王');
  builder.add(1, 0, text("before"));
  builder.add(1, 1, Cell{Cell::Kind::Text, NumberStyle::General, false, 0, huge});
  builder.add(1, 2, Cell{Cell::Kind::Text, NumberStyle::General, false, 0, wideHuge});
  builder.add(1, 3, text("after"));
  // Recurring and distinct short texts: many more than the sheet looks back
  // on, so that texts meet in its table of recent ones.
  for (int row = 2; row <= 20001; ++row) {
    // Column A repeats every 37 rows (rows 2 and 39 both hold "2"), while no text of column B
    // comes twice.
    builder.add(row, 0, Cell{Cell::Kind::Text, NumberStyle::General, false, 0, QString::number(row % 37)});
    builder.add(row, 1, Cell{Cell::Kind::Text, NumberStyle::General, false, 0, u"nº %1"_qs.arg(row)});
  }
  const Sheet sheet = builder.finish();
  EXPECT_EQ(sheet.at(1, 0).text, u"before"_qs);
  EXPECT_EQ(sheet.at(1, 1).text, huge);
  EXPECT_EQ(sheet.at(1, 2).text, wideHuge);
  EXPECT_EQ(sheet.at(1, 3).text, u"after"_qs);
  for (int row = 2; row <= 20001; ++row) {
    // A fatal check, so that one fault doesn't print thousands of failures.
    ASSERT_EQ(sheet.at(row, 0).text, QString::number(row % 37)) << row;
    ASSERT_EQ(sheet.at(row, 1).text, u"nº %1"_qs.arg(row)) << row;
  }
}

// A file's shared texts, kept once and shown by many cells, among cells of
// its own and rows that come back.
TEST(SheetBuilder, SharedTextsShowInEveryCellThatRefersToThem) {
  SheetBuilder builder(100);
  const SheetBuilder::TextId yes = builder.keepText(u"SIM"_qs);
  const SheetBuilder::TextId name = builder.keepText(u"João"_qs);
  builder.addText(1, 0, yes);
  builder.addText(1, 1, name);
  builder.add(2, 0, text("own"));
  builder.addText(2, 2, yes);
  // Row 2 has begun by now, so this cell must find its way back to a row already left.
  builder.addText(1, 1, yes);  // row 1 again: replaces its B
  const Sheet sheet = builder.finish();
  EXPECT_EQ(at(sheet, 1, 0), "SIM");
  EXPECT_EQ(at(sheet, 1, 1), "SIM");
  EXPECT_EQ(at(sheet, 2, 0), "own");
  EXPECT_EQ(at(sheet, 2, 1), "");
  EXPECT_EQ(at(sheet, 2, 2), "SIM");
  try {
    SheetBuilder small(1);
    small.addText(1, 0, small.keepText(u"a"_qs));
    // The limit counts cells that refer to kept texts just as it counts cells with their own: the
    // first fills the room for one, the second must throw.
    small.addText(1, 1, 0);
    FAIL() << "the second cell was taken";
  } catch (const SheetTooLarge&) {
  }
}

TEST(SheetBuilder, RowsThatComeBackAreMergedInTheFilesOrder) {
  // Row 1 is left and resumed three times. Its A is given as a1 and later as A1, and the later one
  // wins, while b1 and m1 join it. Row 3 gets its far cell before its first.
  SheetBuilder builder(100);
  builder.add(1, 0, text("a1"));
  builder.add(3, 65535, text("far"));
  builder.add(1, 1, text("b1"));
  builder.add(2, 0, text("a2"));
  builder.add(1, 0, text("A1"));
  builder.add(3, 0, text("a3"));
  builder.add(1, 40000, text("m1"));
  const Sheet sheet = builder.finish();
  // The highest row counts, although the last cell added belongs to row 1.
  EXPECT_EQ(sheet.lastRow(), 3);
  EXPECT_EQ(at(sheet, 1, 0), "A1");
  EXPECT_EQ(at(sheet, 1, 1), "b1");
  EXPECT_EQ(at(sheet, 1, 40000), "m1");
  EXPECT_EQ(at(sheet, 2, 0), "a2");
  EXPECT_EQ(at(sheet, 3, 0), "a3");
  EXPECT_EQ(at(sheet, 3, 65535), "far");
}

TEST(SheetBuilder, RefusesTheCellPastTheLimit) {
  SheetBuilder builder(3);
  // Exactly three cells fit. They are added outside the try, so a refusal that came too early
  // would fail the test.
  for (int column = 0; column < 3; ++column) builder.add(1, column, text("x"));
  try {
    // The fourth cell opens a new row, which shows that the limit holds for the whole sheet and
    // not row by row.
    builder.add(2, 0, text("x"));
    FAIL() << "the fourth cell was taken";
  } catch (const SheetTooLarge& large) {
    // The reason quotes the limit the builder was given, here 3.
    EXPECT_EQ(large.reason(), QStringLiteral("the first sheet is too large to read (more than 3 cells)"));
  }
}

}  // namespace
}  // namespace conversor
