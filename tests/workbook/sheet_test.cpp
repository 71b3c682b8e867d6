// The sheet's storage as the readers fill it: rows whose cells lie close
// together or far apart, rows given in pieces or out of order, and the limit
// on the cells of a sheet.

#include <gtest/gtest.h>

#include <QString>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "workbook/SheetBuilder.h"
#include "workbook/Workbook.h"

namespace conversor {
namespace {

Cell text(const char* value) {
  Cell cell;
  cell.kind = Cell::Kind::Text;
  cell.text = QString::fromUtf8(value);
  return cell;
}

// The text of a cell, "" for an empty one.
std::string at(const Sheet& sheet, int row, int column) {
  const Cell& cell = sheet.at(row, column);
  return cell.kind == Cell::Kind::Empty ? std::string() : cell.text.toStdString();
}

using Cells = std::vector<std::pair<int, Cell>>;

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
    sheet.setRow(2, given);
    EXPECT_EQ(sheet.lastRow(), 2);
    EXPECT_EQ(sheet.columnCount(1), 0);
    EXPECT_EQ(sheet.columnCount(2), c.columnCount);
    EXPECT_EQ(sheet.columnCount(3), 0);
    for (const auto& [column, value] : c.expected) EXPECT_EQ(at(sheet, 2, column), value) << "column " << column;
    EXPECT_EQ(at(sheet, 1, 0), "");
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
    sheet.setRow(1, second);
    for (const auto& [column, value] : c.expected) EXPECT_EQ(at(sheet, 1, column), value) << "column " << column;
  }
  Sheet sheet;
  sheet.set(1, 65535, text("far"));
  sheet.set(1, 3, text("near"));
  sheet.set(1, 65535, text("again"));
  EXPECT_EQ(at(sheet, 1, 3), "near");
  EXPECT_EQ(at(sheet, 1, 65535), "again");
  EXPECT_EQ(sheet.columnCount(1), 65536);
}

TEST(SheetBuilder, RowsThatComeBackAreMergedInTheFilesOrder) {
  SheetBuilder builder(100);
  builder.add(1, 0, text("a1"));
  builder.add(3, 65535, text("far"));
  builder.add(1, 1, text("b1"));
  builder.add(2, 0, text("a2"));
  builder.add(1, 0, text("A1"));
  builder.add(3, 0, text("a3"));
  builder.add(1, 40000, text("m1"));
  const Sheet sheet = builder.finish();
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
  for (int column = 0; column < 3; ++column) builder.add(1, column, text("x"));
  try {
    builder.add(2, 0, text("x"));
    FAIL() << "the fourth cell was taken";
  } catch (const SheetTooLarge& large) {
    EXPECT_EQ(large.reason(), QStringLiteral("the first sheet is too large to read (more than 3 cells)"));
  }
}

}  // namespace
}  // namespace conversor
