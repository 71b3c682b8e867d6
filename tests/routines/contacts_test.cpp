// The contact import on real workbooks: the contacts CADCONTATOS holds
// afterwards, their entry numbers, and what the list says of the refused.

#include <gtest/gtest.h>

#include "support/RecordingFrontEnd.h"
#include "support/RunProgram.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"

using namespace conversor;
using conversor::test::FixtureCell;
using conversor::test::RecordingFrontEnd;

namespace {

class ContactsTest : public test::DatabaseTest {
 protected:
  void SetUp() override {
    database().exec(u"DELETE FROM CADCONTATOS"_qs);
    database().exec(u"DELETE FROM CLIENTES"_qs);
    database().exec(u"INSERT INTO CLIENTES (CODCLI, CADASTRO) VALUES (7, '12345678909')"_qs);
    database().exec(u"INSERT INTO CLIENTES (CODCLI, CADASTRO) VALUES (8, '11222333000181')"_qs);
  }

  static QString workbook(const std::vector<FixtureCell>& cells) {
    const QString path = database().folder() + QStringLiteral("/contatos.xls");
    test::writeWorkbook(path, cells);
    return path;
  }

  static int run(const std::vector<FixtureCell>& cells, RecordingFrontEnd& ui) {
    const QString path = workbook(cells);
    db::Connection connection(database().settings());
    const int count = runRoutine(*findRoutine(u"Email"), path, connection, ui);
    EXPECT_FALSE(connection.inTransaction());
    connection.detach();
    return count;
  }

  static QStringList contacts() {
    QStringList out;
    for (const QStringList& row : database().rows(
             u"SELECT NLANCA, CODCLI, NOME, TIPOCONTATO, EMAIL, FONE, FONE1, FONE2 FROM CADCONTATOS ORDER BY NLANCA"_qs))
      out << row.join(u'|');
    return out;
  }
};

TEST_F(ContactsTest, AddsAContactForEachRowOfAKnownClient) {
  RecordingFrontEnd ui;
  const int count = run({// D and F: joined with no blank between them
                         {u"B2"_qs, u" 123.456.789-09 "_qs}, {u"C2"_qs, u"Ana"_qs}, {u"D2"_qs, u"d@x"_qs},
                         {u"F2"_qs, u"f@x"_qs},
                         // letters only, and a document that finds no client: no number used
                         {u"B3"_qs, u"abc"_qs}, {u"C3"_qs, u"Nada"_qs}, {u"D3"_qs, u"n@x"_qs},
                         {u"B4"_qs, u"999"_qs}, {u"C4"_qs, u"Nada"_qs}, {u"D4"_qs, u"n@x"_qs},
                         // the same client again, D empty and E
                         {u"B5"_qs, u"12345678909"_qs}, {u"C5"_qs, u"Bia"_qs}, {u"E5"_qs, u" e@x "_qs},
                         // no address at all
                         {u"B6"_qs, u"11.222.333/0001-81"_qs}, {u"C6"_qs, u"Caio"_qs},
                         // all four
                         {u"B7"_qs, u"11222333000181"_qs}, {u"C7"_qs, u"Dina"_qs}, {u"D7"_qs, u"d"_qs},
                         {u"E7"_qs, u"e"_qs}, {u"F7"_qs, u"f"_qs}, {u"G7"_qs, u"g"_qs},
                         // the last row, and past it
                         {u"B249"_qs, u"12345678909"_qs}, {u"C249"_qs, u"Ultima"_qs},
                         {u"B250"_qs, u"12345678909"_qs}, {u"C250"_qs, u"Fora"_qs}},
                        ui);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(contacts(), (QStringList{u"1|7|Ana|02 - Folha de Pagamento|d@x;f@x|||"_qs,
                                     u"2|7|Bia|02 - Folha de Pagamento|;e@x|||"_qs,
                                     u"3|8|Caio|02 - Folha de Pagamento||||"_qs,
                                     u"4|8|Dina|02 - Folha de Pagamento|d;e;f;g|||"_qs,
                                     u"5|7|Ultima|02 - Folha de Pagamento||||"_qs}));
  // The telephones are empty texts, not nulls.
  EXPECT_EQ(database().value(u"SELECT COUNT(*) FROM CADCONTATOS WHERE FONE = '' AND FONE1 = '' AND FONE2 = ''"_qs),
            u"5"_qs);
  EXPECT_EQ(ui.rowsShown.size(), 248);  // rows 2..249
  EXPECT_TRUE(ui.messages.isEmpty());
  EXPECT_TRUE(ui.listLines.isEmpty());
  EXPECT_EQ(ui.labels.count(Label::Label5), 0u);
}

TEST_F(ContactsTest, NumbersGoOnFromTheHighestEntry) {
  database().exec(u"INSERT INTO CADCONTATOS (NLANCA, CODCLI) VALUES (41, 7)"_qs);
  database().exec(u"INSERT INTO CADCONTATOS (NLANCA, CODCLI) VALUES (5, 7)"_qs);
  RecordingFrontEnd ui;
  run({{u"B2"_qs, u"12345678909"_qs}, {u"C2"_qs, u"Ana"_qs}, {u"B3"_qs, u"11222333000181"_qs}, {u"C3"_qs, u"Bia"_qs}},
      ui);
  EXPECT_EQ(database().rows(u"SELECT NLANCA, NOME FROM CADCONTATOS WHERE NLANCA > 41 ORDER BY NLANCA"_qs),
            (std::vector<QStringList>{{u"42"_qs, u"Ana"_qs}, {u"43"_qs, u"Bia"_qs}}));
}

// Through the command line: a contact the database refuses (a name longer
// than NOME takes) is one line on stdout, offered once, its number used; the
// others are committed and there is no closing text.
TEST_F(ContactsTest, ARefusedContactIsListedOnceAndTheRestCommitted) {
  const QString path = workbook({{u"B2"_qs, u"12345678909"_qs}, {u"C2"_qs, u"Ana"_qs},
                                 {u"B3"_qs, u"12345678909"_qs}, {u"C3"_qs, QString(101, u'x')},
                                 {u"B4"_qs, u"11222333000181"_qs}, {u"C4"_qs, u"Caio"_qs},
                                 {u"B5"_qs, u"11222333000181"_qs}, {u"C5"_qs, u"Dina"_qs}});
  database().detach();  // one process at a time opens the file
  const test::ProgramRun run =
      test::runConversor({u"run"_qs, u"Email"_qs, path, u"--database"_qs, database().path()}, database().folder());
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.out,
            u"Linha 3 recusada: arithmetic exception, numeric overflow, or string truncation"
            "; string right truncation; expected length 100, actual 101\n"_qs)
      << run.out.toStdString();
  EXPECT_EQ(database().rows(u"SELECT NLANCA, NOME FROM CADCONTATOS ORDER BY NLANCA"_qs),
            (std::vector<QStringList>{{u"1"_qs, u"Ana"_qs}, {u"3"_qs, u"Caio"_qs}, {u"4"_qs, u"Dina"_qs}}));
}

}  // namespace
