// The asset movement import on a real workbook: the movements recorded for
// the listed tags, and a value that ends the run.

#include <gtest/gtest.h>

#include "support/RecordingFrontEnd.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"

using namespace conversor;
using conversor::test::RecordingFrontEnd;

namespace {

// Runs the AQTEV routine on generated workbooks and reads back what it records in PT_MOVBEM.
// Column B holds a tag, padded to six digits to find the asset, and column E the value; the asset
// supplies the movement's other codes. The first test covers rows that are recorded, skipped or
// out of range, the second a run that stops part of the way.
class AssetMovementsTest : public test::DatabaseTest {
 protected:
  void SetUp() override {
    database().exec(u"DELETE FROM PT_MOVBEM"_qs);
    database().exec(u"DELETE FROM PT_CADPAT"_qs);
    // "000000" is registered: an empty B is skipped even though its lookup
    // finds an asset.
    for (const char* values : {"(11, '1', '000123', 'CPL1', 'SET1')", "(22, '2', '000456', 'CPL2', 'SET2')",
                               "(33, '3', '000000', 'CPL3', 'SET3')", "(44, '4', '000789', 'CPL4', 'SET4')"})
      database().exec(u"INSERT INTO PT_CADPAT (CODIGO_PAT, EMPRESA_PAT, CHAPA_PAT, CODIGO_CPL_PAT, CODIGO_SET_PAT) "
                      "VALUES "_qs +
                      QString::fromLatin1(values));
  }

  // Sorting by the generated code lists the movements in the order they were recorded. The code
  // itself is left out of the text, because its value depends on what was drawn before.
  static QString movements() {
    QStringList out;
    for (const QStringList& row : database().rows(
             u"SELECT EMPRESA_MOV, CODIGO_PAT_MOV, DATA_MOV, TIPO_MOV, CODIGO_CPL_MOV, CODIGO_SET_MOV, VALOR_MOV "
             "FROM PT_MOVBEM ORDER BY CODIGO_MOV"_qs))
      out << row.join(u'|');
    return out.join(u"; "_qs);
  }
};

TEST_F(AssetMovementsTest, RecordsAMovementPerListedRegisteredTag) {
  const QString workbook = database().folder() + u"/bens.xls"_qs;
  test::writeWorkbook(workbook, {{u"B2"_qs, u"123"_qs}, {u"E2"_qs, u"9"_qs},  // before the first row
                                 {u"B3"_qs, u"123"_qs}, {u"E3"_qs, u"1500.5"_qs},
                                 {u"B4"_qs, u" 456 "_qs}, {u"E4"_qs, u"1500,5"_qs},
                                 {u"B5"_qs, u"  "_qs}, {u"E5"_qs, u"7"_qs},
                                 {u"B6"_qs, u"999"_qs}, {u"E6"_qs, u"abc"_qs},  // no such asset: E unread
                                 {u"B7"_qs, 123.0}, {u"E7"_qs, 2.25},          // the same tag again
                                 {u"B186"_qs, u"456"_qs}, {u"E186"_qs, u"1"_qs},
                                 {u"B187"_qs, u"789"_qs}, {u"E187"_qs, u"1"_qs}});  // past the last row
  RecordingFrontEnd ui;
  std::map<QString, QString> keyOfRow;
  // Files each tag under the row number that Label1 holds at that moment, so it relies on the
  // routine showing the row before the tag.
  ui.onLabel = [&ui, &keyOfRow](Label label, const QString& text) {
    if (label == Label::Label5) keyOfRow[ui.labels[Label::Label1]] = text;
  };
  db::Connection connection(database().settings());
  EXPECT_EQ(runRoutine(*findRoutine(u"AQTEV"), workbook, connection, ui), 0);
  connection.detach();

  EXPECT_EQ(ui.messages, QStringList{u"Quantidade 0"_qs});
  EXPECT_EQ(ui.rowsShown.front(), u"3"_qs);
  EXPECT_EQ(ui.rowsShown.back(), u"186"_qs);
  // Rows 3 to 186, both included, make 184.
  EXPECT_EQ(ui.rowsShown.size(), 184);
  EXPECT_EQ(keyOfRow[u"3"_qs], u"000123"_qs);
  // The empty tag is padded and shown before the row is skipped.
  EXPECT_EQ(keyOfRow[u"5"_qs], u"000000"_qs);
  // Both "1500.5" and "1500,5" are read as 1500,5. Asset 33 is absent because its tag was empty,
  // and asset 44 because row 187 is not read.
  EXPECT_EQ(movements(), u"1|11|06.11.2018|R|CPL1|SET1|1500,5; 2|22|06.11.2018|R|CPL2|SET2|1500,5; "
                         "1|11|06.11.2018|R|CPL1|SET1|2,25; 2|22|06.11.2018|R|CPL2|SET2|1"_qs);
  // Every movement has a code of its own, drawn from the generator.
  EXPECT_EQ(database().value(u"SELECT COUNT(DISTINCT CODIGO_MOV) FROM PT_MOVBEM"_qs), u"4"_qs);
  // The highest code equals the generator's present value, so no further code was drawn after the
  // last movement.
  EXPECT_EQ(database().value(u"SELECT MAX(CODIGO_MOV) FROM PT_MOVBEM"_qs),
            database().value(u"SELECT GEN_ID(gen_pt_movbem_id, 0) FROM RDB$DATABASE"_qs));
}

TEST_F(AssetMovementsTest, AValueThatIsNotANumberEndsTheRunKeepingTheRowsBefore) {
  const QString workbook = database().folder() + u"/bens-erro.xls"_qs;
  test::writeWorkbook(workbook, {{u"B3"_qs, u"123"_qs}, {u"E3"_qs, u"10"_qs},
                                 {u"B4"_qs, u"456"_qs},  // E empty
                                 {u"B5"_qs, u"789"_qs}, {u"E5"_qs, u"10"_qs}});
  RecordingFrontEnd ui;
  db::Connection connection(database().settings());
  try {
    runRoutine(*findRoutine(u"AQTEV"), workbook, connection, ui);
    // Records the failure without leaving the test, so the connection is still detached below.
    ADD_FAILURE() << "the run went on";
  } catch (const RunError& e) {
    EXPECT_EQ(e.row(), 4);
    EXPECT_EQ(e.cell(), u"E4"_qs);
  }
  connection.detach();
  // Row 3 stays recorded although the run failed. Row 5 is valid and its tag registered, so its
  // absence shows that the run stopped at row 4.
  EXPECT_EQ(movements(), u"1|11|06.11.2018|R|CPL1|SET1|10"_qs);
  EXPECT_TRUE(ui.messages.isEmpty());
}

}  // namespace
