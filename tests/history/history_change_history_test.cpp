// The change history recorder against a real database: the row's columns,
// the note, the code from the generator, and what an error leaves behind.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "history/ChangeHistory.h"
#include "support/TestDatabase.h"

using namespace conversor;

namespace {

// Calls Grava_IPHisAlteracao on a real database and compares the stored row, the code drawn and
// the error text with expectations built by hand. Each test starts with an empty
// IP_HIS_ALTERACOES, but the generator is not reset, so codes are checked against a value read
// just before the call. Most tests pass the fixture's shared connection; the rollback test opens
// its own so that it can decide how the transaction ends.
class ChangeHistoryTest : public test::DatabaseTest {
 protected:
  void SetUp() override { database().exec(QStringLiteral("DELETE FROM IP_HIS_ALTERACOES")); }

  // An increment of 0 reads the generator without advancing it, so calling this between steps does
  // not disturb the codes being checked.
  QString generator() {
    return database().value(QStringLiteral("select gen_id(GEN_IP_HISALTERACOES, 0) from RDB$DATABASE"));
  }
  int historyRows() {
    return database().value(QStringLiteral("select count(*) from IP_HIS_ALTERACOES")).toInt();
  }
};

Currency currency(const char* text) { return Currency::parse(QString::fromLatin1(text)); }

// The parts are separated by a lone carriage return, with none after the last, and the old value
// stands before the new one. The comparison is exact, so a line feed would fail it.
QString note(const QString& campo, const QString& velho, const QString& novo, const QString& usuario,
             const QString& datahora) {
  return u"Campo Alterado = "_qs + campo + u"\rValor Antigo = "_qs + velho + u"\rValor Novo = "_qs + novo +
         u"\rUsuário que Alterou = "_qs + usuario + u"\rData da Alteração = "_qs + datahora;
}

// The cases fill this by position and the expected texts are all QString, so swapping two of those
// fields would still compile. New comes before old throughout, as in the recorder's arguments.
struct HistoryCase {
  const char* label;
  QString campo;
  HistoryValue novo;
  HistoryValue velho;
  // What the columns hold, and how the values read in the note.
  QString campoColumn, novoColumn, velhoColumn;
  QString novoNote, velhoNote;
};

TEST_F(ChangeHistoryTest, ColumnsAndNote) {
  const QString longValue = QString(150, u'é');
  // Shows that the apostrophe goes before the cut: "DÁGUA " is 6 characters, so 94 of the X remain
  // in the 100 kept. Cutting first would leave only 99.
  const QString longField = u"D'ÁGUA "_qs + QString(120, u'X');
  // Amounts are written without padding zeros or a thousands separator, as 1234,5 shows. A tick is
  // a ten-thousandth, so 9 ticks read 0,0009, and a default Currency reads 0.
  const HistoryCase cases[] = {
      {"update", u"ÁREA AUTORIZADA"_qs, currency("120,5"), currency("100"), u"ÁREA AUTORIZADA"_qs, u"120,5"_qs,
       u"100"_qs, u"120,5"_qs, u"100"_qs},
      {"create", u"ÁREA AUTORIZADA"_qs, currency("1234,5"), Currency(), u"ÁREA AUTORIZADA"_qs, u"1234,5"_qs, u"0"_qs,
       u"1234,5"_qs, u"0"_qs},
      {"below zero and a last decimal", u"ÁREA"_qs, currency("-30"), Currency::fromTicks(9), u"ÁREA"_qs, u"-30"_qs,
       u"0,0009"_qs, u"-30"_qs, u"0,0009"_qs},
      // An apostrophe goes and each backquote or double quote becomes a blank.
      {"quoting characters", u"CAMPO"_qs, u"A'B`C`D"_qs, u"say \"x\""_qs, u"CAMPO"_qs, u"AB C D"_qs,
       u"say  x "_qs, u"AB C D"_qs, u"say  x "_qs},
      // Cut to 100 characters in the columns, whole in the note; the field
      // keeps its apostrophe in the note only.
      {"long texts", longField, u"1"_qs, longValue, (u"DÁGUA "_qs + QString(120, u'X')).left(100), u"1"_qs,
       longValue.left(100), u"1"_qs, longValue},
  };
  const QString when = u"16.12.2025 10:11:12"_qs;
  for (const HistoryCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Read again for each case, because the case before has advanced the generator.
    const qlonglong before = generator().toLongLong();
    Grava_IPHisAlteracao(database().connection(), u"1"_qs, u"RECADASTRA"_qs, u"000001234"_qs, when, c.campo, c.novo,
                         c.velho);
    // The rows of earlier cases are still in the table, since SetUp runs once per test; the code
    // just drawn picks out this case's row.
    const auto rows = database().rows(QStringLiteral(
        "select COD_IHA, COD_EMP_IHA, COD_IPT_IHA, CAMPO_IHA, VALOR_ANT_IHA, VALOR_AUT_IHA, LOGIN_ALT_IHA, "
        "DTA_ALT_IHA, OBS_IHA from IP_HIS_ALTERACOES where COD_IHA = ?"),
                                      {before + 1});
    // Stops the test here, because front() below needs a row.
    ASSERT_EQ(rows.size(), 1u);
    // Follows the order of the select list, where the old value comes before the new, the reverse
    // of the call's arguments.
    const QStringList expected = {QString::number(before + 1), u"1"_qs, u"000001234"_qs, c.campoColumn,
                                  c.velhoColumn, c.novoColumn, u"RECADASTRA"_qs, when,
                                  note(c.campo, c.velhoNote, c.novoNote, u"RECADASTRA"_qs, when)};
    EXPECT_EQ(rows.front(), expected);
    EXPECT_EQ(generator().toLongLong(), before + 1);
  }
}

TEST_F(ChangeHistoryTest, BelongsToTheCallersTransaction) {
  db::Connection connection(database().settings());
  connection.startTransaction();
  Grava_IPHisAlteracao(connection, u"1"_qs, u"RECADASTRA"_qs, u"1"_qs, dataHoraAtual(), u"F"_qs, currency("1"),
                       currency("2"));
  // Had the recorder committed by itself, the row would survive this rollback and the count below
  // would be 1.
  connection.rollback();
  connection.detach();
  EXPECT_EQ(historyRows(), 0);
}

TEST_F(ChangeHistoryTest, RefusedInsertWritesNothingAndKeepsTheCodeDrawn) {
  const qlonglong before = generator().toLongLong();
  // A property code longer than its column.
  try {
    Grava_IPHisAlteracao(database().connection(), u"1"_qs, u"RECADASTRA"_qs, QString(40, u'9'), dataHoraAtual(),
                         u"F"_qs, currency("1"), currency("2"));
    FAIL() << "the insert should have been refused";
  } catch (const db::DatabaseError& e) {
    EXPECT_TRUE(e.message().contains(u"truncation"_qs, Qt::CaseInsensitive)) << e.message().toStdString();
  }
  EXPECT_EQ(historyRows(), 0);
  // A generator works outside transactions, so the code drawn for the refused row is not given
  // back and leaves a gap.
  EXPECT_EQ(generator().toLongLong(), before + 1);

  // A character the note's character set (the database's WIN1252) cannot
  // hold, past what the field's column keeps: the note alone refuses it.
  try {
    Grava_IPHisAlteracao(database().connection(), u"1"_qs, u"RECADASTRA"_qs, u"1"_qs, dataHoraAtual(),
                         QString(110, u'X') + u"王"_qs, currency("1"), currency("2"));
    FAIL() << "a note its character set cannot hold was stored";
  } catch (const db::DatabaseError& e) {
    EXPECT_TRUE(e.message().contains(u"Cannot transliterate"_qs)) << e.message().toStdString();
  }
  EXPECT_EQ(historyRows(), 0);

  // A company code that is no number is expected as a ConversionError, where the two refusals
  // above are caught as DatabaseError.
  EXPECT_THROW(Grava_IPHisAlteracao(database().connection(), u"um"_qs, u"RECADASTRA"_qs, u"1"_qs, dataHoraAtual(),
                                    u"F"_qs, currency("1"), currency("2")),
               ConversionError);
  EXPECT_EQ(historyRows(), 0);
}

// A refusal reads as the plain insert of the same values would have read:
// nothing of how the row is sent shows in the text.
TEST_F(ChangeHistoryTest, ARefusalReadsAsThePlainInsertsOwn) {
  struct Refused {
    const char* label;
    QString codiptu;
    QString usuario;
    QString datahora;
    // Whether the failure comes after the generator has been advanced; it decides the expected
    // difference of 1 or 0 below.
    bool codeDrawn;
  };
  const QString when = u"16.12.2025 10:11:12"_qs;
  const Refused cases[] = {
      {"code longer than its column", QString(40, u'9'), u"RECADASTRA"_qs, when, true},
      {"user longer than its column", u"1"_qs, QString(25, u'U'), when, true},
      // The moment is read before the code is drawn.
      {"moment that is no moment", u"1"_qs, u"RECADASTRA"_qs, u"31.02.2025 99:00:00"_qs, false},
  };
  db::Connection& connection = database().connection();
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.label);
    QString plain;
    try {
      // The literals repeat what the recorder is given below (field F, old value 2, new value 1),
      // so both inserts fail on the same input. The fixed code -1 leaves the generator alone.
      connection.execute(QStringLiteral("insert into IP_HIS_ALTERACOES (COD_IHA, COD_EMP_IHA, COD_IPT_IHA, CAMPO_IHA, "
                                        "VALOR_ANT_IHA, VALOR_AUT_IHA, LOGIN_ALT_IHA, DTA_ALT_IHA, OBS_IHA) "
                                        "values (-1, 1, ?, 'F', '2', '1', ?, ?, 'nota')"),
                         {c.codiptu, c.usuario, c.datahora});
      FAIL() << "the plain insert should have been refused";
    } catch (const db::DatabaseError& e) {
      plain = e.message();
    }
    const qlonglong before = generator().toLongLong();
    try {
      Grava_IPHisAlteracao(connection, u"1"_qs, c.usuario, c.codiptu, c.datahora, u"F"_qs, currency("1"),
                           currency("2"));
      FAIL() << "the history should have been refused";
    } catch (const db::DatabaseError& e) {
      EXPECT_EQ(e.message().toStdString(), plain.toStdString());
    }
    // Tells the two kinds of refusal apart: a column too short is found after the draw, a bad
    // moment before it.
    EXPECT_EQ(generator().toLongLong(), before + (c.codeDrawn ? 1 : 0));
    EXPECT_EQ(historyRows(), 0);
  }
}

TEST_F(ChangeHistoryTest, CurrentMomentIsStoredAsTaken) {
  // Taken once and used for both the call and the comparison; a second reading could fall in the
  // next second.
  const QString now = dataHoraAtual();
  EXPECT_TRUE(QRegularExpression(u"^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$"_qs).match(now).hasMatch()) << now.toStdString();
  Grava_IPHisAlteracao(database().connection(), u"1"_qs, u"RECADASTRA"_qs, u"1"_qs, now, u"F"_qs, currency("1"),
                       currency("2"));
  // No condition is needed, because SetUp emptied the table and this test writes a single row.
  EXPECT_EQ(database().value(QStringLiteral("select DTA_ALT_IHA from IP_HIS_ALTERACOES")), now);
}

}  // namespace
