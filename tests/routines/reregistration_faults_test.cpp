// Two faults of the survey routines' first form, mended: a row's statements
// take effect together or not at all, and a new area's characteristic rows
// name that area even when the area generator moves meanwhile. Run end to
// end through the command line as a user would.

#include "reregistration_support.h"
#include "support/RunProgram.h"

#include <QRegularExpression>

using namespace conversor;
using namespace conversor::test;
using namespace conversor::test::reregistration;

namespace {

class ReregistrationFaultTest : public ReregistrationTest {
 protected:
  ProgramRun runProgram(const QString& routine, const std::vector<FixtureCell>& cells) {
    const QString workbook = database().folder() + QStringLiteral("/survey.xls");
    writeWorkbook(workbook, cells);
    database().detach();  // one process at a time opens the file
    return runConversor({u"run"_qs, routine, workbook, u"--database"_qs, database().path()}, database().folder());
  }
};

TEST_F(ReregistrationFaultTest, FailingCharacteristicUndoesItsWholeRow) {
  database().exec(u"create exception E_REFUSED 'characteristic refused'"_qs);
  // The 13th characteristic row of a new area of property 000000003 fails.
  database().exec(u"create trigger T_REFUSE for IP_REL_AREAS before insert as begin "
                  "if (new.COD_CRT_REL = '0999' and exists (select 1 from IP_CAD_AREAS "
                  "where COD_ARE = new.COD_ARE_REL and COD_IPT_ARE = '000000003')) then exception E_REFUSED; end"_qs);
  seed({property(u"000000001"_qs, u"100"_qs), area(1, u"000000001"_qs, u"E"_qs, u"100"_qs),
        property(u"000000002"_qs), property(u"000000003"_qs)});
  const std::vector<FixtureCell> cells = {{u"A2"_qs, u"1"_qs}, {u"B2"_qs, u"120,5"_qs}, {u"A3"_qs, u"2"_qs},
                                          {u"B3"_qs, u"30"_qs}, {u"A4"_qs, u"3"_qs}, {u"B4"_qs, u"40"_qs}};

  const ProgramRun failed = runProgram(u"RecadastramentoTabirana"_qs, cells);
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_TRUE(failed.err.contains(u"characteristic refused"_qs)) << failed.err.toStdString();
  EXPECT_FALSE(failed.out.contains(u"Quantidade"_qs)) << failed.out.toStdString();
  // The rows before keep their changes; the failing row leaves nothing.
  EXPECT_EQ(table(totalOf(u"000000001"_qs)), u"120,5|RECADASTRA"_qs);
  EXPECT_EQ(table(newArea(u"000000002"_qs)),
            u"00001|01 - Edificado|AREA MEDIDA PELO RECADASTRAMENTO|13.12.2014|23.12.2014|30|30|0|RECADASTRA"_qs);
  EXPECT_EQ(table(builtAreas(u"000000003"_qs)), QString());
  EXPECT_EQ(table(totalOf(u"000000003"_qs)), u"|"_qs);
  EXPECT_EQ(table(u"select COD_IPT_IHA from IP_HIS_ALTERACOES order by COD_IHA"_qs), u"000000001; 000000002"_qs);
  EXPECT_EQ(database().value(u"select count(*) from IP_REL_AREAS"_qs), u"13"_qs);

  // Without the fault the same workbook runs to its end.
  database().exec(u"drop trigger T_REFUSE"_qs);
  const ProgramRun done = runProgram(u"RecadastramentoTabirana"_qs, cells);
  EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
  EXPECT_EQ(done.out, u"Quantidade 0\n"_qs);
  EXPECT_EQ(table(newArea(u"000000003"_qs)),
            u"00001|01 - Edificado|AREA MEDIDA PELO RECADASTRAMENTO|13.12.2014|23.12.2014|40|40|0|RECADASTRA"_qs);
  EXPECT_EQ(database().value(u"select count(*) from IP_REL_AREAS"_qs), u"26"_qs);

  const ProgramRun list = runConversor({u"list"_qs}, database().folder());
  for (const char* name : {"RecadastramentoTabirana", "RecadastramentoCespiara", "RecadastramentoBosquela",
                           "RecadastramentoVrendova"})
    EXPECT_TRUE(list.out.contains(QString::fromLatin1(name))) << name;
}

TEST_F(ReregistrationFaultTest, CharacteristicsNameTheirAreaWhenTheGeneratorMoves) {
  // Stands for another connection inserting areas between a new area and its
  // characteristic rows.
  database().exec(u"create trigger T_DRAW for IP_CAD_AREAS after insert as "
                  "declare variable drawn bigint; begin drawn = gen_id(GEN_AREAS, 1); end"_qs);
  seed({property(u"000000001"_qs), property(u"00000000002"_qs)});
  const ProgramRun tabirana = runProgram(u"RecadastramentoTabirana"_qs, {{u"A2"_qs, u"1"_qs}, {u"B2"_qs, u"5"_qs}});
  EXPECT_EQ(tabirana.exitCode, 0) << tabirana.err.toStdString();
  const ProgramRun nortacu = runProgram(u"RecadastramentoNortacu"_qs, {{u"A2"_qs, u"2"_qs}, {u"C2"_qs, u"6"_qs}});
  EXPECT_EQ(nortacu.exitCode, 0) << nortacu.err.toStdString();
  database().exec(u"drop trigger T_DRAW"_qs);

  EXPECT_EQ(table(characteristicsOf(u"000000001"_qs)), u"0042/0002; 0043/0001; 0044/0001; 0045/0001; 0046/0003; "
                                                       "0047/0003; 0048/0004; 0049/0002; 0050/0004; 0051/0003; "
                                                       "0052/0003; 0053/0001; 0999/0001"_qs);
  EXPECT_EQ(table(characteristicsOf(u"00000000002"_qs)), u"0004/0001; 0005/0030"_qs);
  EXPECT_EQ(database().value(u"select count(*) from IP_REL_AREAS"_qs), u"15"_qs);
}


// The engine refuses a row's write: the area's value (a check on the
// column) or the total (a trigger). The run ends at the row with the
// engine's own words, the row leaves nothing, and the history codes the
// row drew stay drawn: none where the area is refused before its history,
// one where the history went first.
TEST_F(ReregistrationFaultTest, EngineRefusalOfAWriteEndsTheRunAtItsRow) {
  database().exec(u"create exception E_TOTAL 'total refused'"_qs);
  const struct {
    const char* label;
    QString fault;
    QString undo;
    QString property;
    QString measured;
    QString error;  // the whole message, as a pattern: the engine numbers checks and exceptions
    int codesDrawn;
  } cases[] = {
      {"area refused, update", u"alter table IP_CAD_AREAS add constraint CK_MEASURED check (MEDIDA_ARE < 1000)"_qs,
       u"alter table IP_CAD_AREAS drop constraint CK_MEASURED"_qs, u"3"_qs, u"2000"_qs,
       uR"(Operation violates CHECK constraint CK_MEASURED on view or table IP_CAD_AREAS; At trigger 'CHECK_\d+')"_qs, 1},
      {"area refused, new area", u"alter table IP_CAD_AREAS add constraint CK_MEASURED check (MEDIDA_ARE < 1000)"_qs,
       u"alter table IP_CAD_AREAS drop constraint CK_MEASURED"_qs, u"4"_qs, u"2000"_qs,
       uR"(Operation violates CHECK constraint CK_MEASURED on view or table IP_CAD_AREAS; At trigger 'CHECK_\d+')"_qs, 2},
      {"total refused, update",
       u"create trigger T_TOTAL for IP_CAD_IPTU before update as begin "
       "if (new.COD_IPT <> '000000001') then exception E_TOTAL; end"_qs,
       u"drop trigger T_TOTAL"_qs, u"3"_qs, u"12"_qs, uR"(exception \d+; E_TOTAL; total refused; At trigger 'T_TOTAL' line: 1, col: 100)"_qs, 2},
      {"total refused, new area",
       u"create trigger T_TOTAL for IP_CAD_IPTU before update as begin "
       "if (new.COD_IPT <> '000000001') then exception E_TOTAL; end"_qs,
       u"drop trigger T_TOTAL"_qs, u"4"_qs, u"12"_qs, uR"(exception \d+; E_TOTAL; total refused; At trigger 'T_TOTAL' line: 1, col: 100)"_qs, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    seed({property(u"000000001"_qs, u"10"_qs), area(1, u"000000001"_qs, u"E"_qs, u"10"_qs),
          property(u"000000003"_qs, u"10"_qs), area(3, u"000000003"_qs, u"E"_qs, u"10"_qs),
          property(u"000000004"_qs)});
    database().exec(c.fault);
    const QString drawnBefore = database().value(u"select gen_id(GEN_IP_HISALTERACOES, 0) from RDB$DATABASE"_qs);
    const RunOutcome outcome = run(u"RecadastramentoTabirana"_qs, {{u"A2"_qs, u"1"_qs}, {u"B2"_qs, u"11"_qs},
                                                                   {u"A3"_qs, c.property}, {u"B3"_qs, c.measured}});
    const QString drawnAfter = database().value(u"select gen_id(GEN_IP_HISALTERACOES, 0) from RDB$DATABASE"_qs);
    database().exec(c.undo);
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(c.error)).match(outcome.error).hasMatch())
        << outcome.error.toStdString();
    EXPECT_EQ(outcome.errorRow, 3);
    EXPECT_EQ(drawnAfter.toLongLong() - drawnBefore.toLongLong(), c.codesDrawn);
    EXPECT_EQ(table(totalOf(u"000000001"_qs)), u"11|RECADASTRA"_qs);
    EXPECT_EQ(table(history()).toStdString(), "000000001|10|11|RECADASTRA|\xC3\x81REA AUTORIZADA");
    EXPECT_EQ(table(builtAreas(u"000000003"_qs)), u"00001|10|10|"_qs);
    EXPECT_EQ(table(totalOf(u"000000003"_qs)), u"10|"_qs);
    EXPECT_EQ(table(builtAreas(u"000000004"_qs)), QString());
    EXPECT_EQ(table(totalOf(u"000000004"_qs)), u"|"_qs);
    EXPECT_EQ(database().value(u"select count(*) from IP_REL_AREAS"_qs), u"0"_qs);
  }
  database().exec(u"drop exception E_TOTAL"_qs);
}

}  // namespace
