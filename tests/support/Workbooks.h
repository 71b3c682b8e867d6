#pragma once

// Real workbooks for tests, written by Debian's Python modules (xlwt for .xls,
// openpyxl for .xlsx) into a folder of the test's.

#include <QString>
#include <variant>
#include <vector>

namespace conversor::test {

using CellValue = std::variant<QString, double>;
struct FixtureCell {
  QString address;  // "A2"
  CellValue value;
};

// Writes a workbook whose first sheet holds `cells`; the kind follows the
// file name's extension (.xls or .xlsx). Fails the calling test (gtest
// assertion in the caller's stead: throws std::runtime_error) when the writer
// cannot run.
void writeWorkbook(const QString& path, const std::vector<FixtureCell>& cells);

}  // namespace conversor::test
