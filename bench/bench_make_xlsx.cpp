// Writes the reader benchmark's workbook as .xlsx with libxlsxwriter, which
// lays a package out as the spreadsheet application does: shared strings,
// numbers without a type attribute, a styles part with the number formats.
// The values are those of make_bench_workbooks.py, row by row.
//
//   bench_make_xlsx OUT.xlsx ROWS

#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Days since 30 December 1899 of the row's date: 1 January 2000 onwards.
double dateSerial(int row) { return 36526.0 + row % 9000; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_make_xlsx OUT.xlsx ROWS\n");
    return 2;
  }
  const int rows = std::atoi(argv[2]);
  lxw_workbook* book = workbook_new(argv[1]);
  if (!book) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Plan1");
  lxw_format* currency = workbook_add_format(book);
  format_set_num_format(currency, "\"R$\" #,##0.00");
  lxw_format* date = workbook_add_format(book);
  format_set_num_format(date, "dd/mm/yyyy");
  char text[64];
  for (int r = 1; r <= rows; ++r) {
    const lxw_row_t row = static_cast<lxw_row_t>(r - 1);
    worksheet_write_number(sheet, row, 0, r, nullptr);
    std::snprintf(text, sizeof text, "Contribuinte %d", r % 997);
    worksheet_write_string(sheet, row, 1, text, nullptr);
    std::snprintf(text, sizeof text, "Rua %d, %d", r % 311, r);
    worksheet_write_string(sheet, row, 2, text, nullptr);
    worksheet_write_number(sheet, row, 3, r * 1.25 + 0.37, nullptr);
    worksheet_write_number(sheet, row, 4, 12345678000195.0 + r, nullptr);
    std::snprintf(text, sizeof text, "LOTE-%05d", r);
    worksheet_write_string(sheet, row, 5, text, nullptr);
    worksheet_write_number(sheet, row, 6, (r * 7919 % 100003) / 100.0, currency);
    worksheet_write_string(sheet, row, 7, r % 3 == 0 ? "S" : "N", nullptr);
    worksheet_write_number(sheet, row, 8, -(r % 1000), nullptr);
    worksheet_write_number(sheet, row, 9, dateSerial(r), date);
  }
  const lxw_error error = workbook_close(book);
  if (error != LXW_NO_ERROR) {
    std::fprintf(stderr, "cannot write %s: %s\n", argv[1], lxw_strerror(error));
    return 1;
  }
  return 0;
}
