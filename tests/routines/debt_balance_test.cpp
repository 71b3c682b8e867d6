// The debt check on a small debt database: each clause of the search decides
// one group, the outer list leaves its exclusions out, and the report is one
// picture of the database however others write meanwhile.

#include <gtest/gtest.h>

#include <vector>

#include "support/RecordingFrontEnd.h"
#include "support/RunProgram.h"
#include "support/TestDatabase.h"
#include "routines/taxpayer/Taxpayer.h"

using namespace conversor;
using conversor::test::RecordingFrontEnd;

namespace {

// One instalment with its revenue lines. Dates dd.MM.yyyy, empty for null.
// By default open at the cut-off (04.01.2013): situation 1, generated and
// registered before it.
struct Instalment {
  QString debt;
  std::vector<int> origins;  // one revenue line each; 0 is a null origin
  int situation = 1;
  QString agreement = u"N"_qs;
  QString generated = u"01.01.2013"_qs;
  QString registered = u"01.01.2013"_qs;
  QString due;
  QString agreed;
  QString moved;
  QString cancelled;
  int lineSituation = 2;
  int company = 1;
  int guide = 1;
  bool debtRow = true;
};

// A group of the outer list: guide 99, not in an agreement, in situation 26
// so that no search ever finds the group itself.
Instalment group(const QString& debt, std::vector<int> origins) {
  Instalment i;
  i.debt = debt;
  i.origins = std::move(origins);
  i.guide = 99;
  i.situation = 26;
  return i;
}

// The instalment that the search of `origin` looks at, under a debt of its
// own outside the outer list.
Instalment probe(int origin) {
  Instalment i;
  i.debt = QStringLiteral("P%1").arg(origin, 2, 10, QLatin1Char('0'));
  i.origins = {origin};
  return i;
}

const QStringList kShown = {u"G03"_qs, u"G05"_qs, u"G07"_qs, u"G08"_qs, u"G09"_qs, u"G11"_qs, u"G12"_qs,
                            u"G13"_qs, u"G14"_qs, u"G15"_qs, u"G20"_qs, u"G20"_qs, u"G30"_qs, u"0"_qs};

class DebtBalanceTest : public test::DatabaseTest {
 protected:
  void SetUp() override {
    for (const char* table : {"FI_RECEITAS", "FI_PARCELA", "FI_DIVIDA", "GR_RECEITA"})
      database().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1StringView(table)));
    database().exec(QStringLiteral("INSERT INTO GR_RECEITA (COD_EMP_REC, COD_REC) VALUES (1, 1)"));
    database().exec(QStringLiteral("INSERT INTO GR_RECEITA (COD_EMP_REC, COD_REC) VALUES (2, 1)"));

    std::vector<Instalment> all;
    auto withProbe = [&all](int origin, auto change) {
      all.push_back(group(QStringLiteral("G%1").arg(origin, 2, 10, QLatin1Char('0')), {origin}));
      Instalment p = probe(origin);
      change(p);
      all.push_back(p);
    };
    // Found: the group is not shown.
    withProbe(1, [](Instalment& p) { p.situation = 2; });
    withProbe(2, [](Instalment& p) { p.situation = 5, p.agreed = u"05.01.2013"_qs; });
    withProbe(4, [](Instalment& p) { p.situation = 7, p.moved = u"05.01.2013"_qs; });
    withProbe(6, [](Instalment& p) { p.agreement = u"S"_qs, p.generated.clear(), p.due = u"04.01.2013"_qs; });
    withProbe(10, [](Instalment& p) {
      p.situation = 45, p.cancelled = u"05.01.2013"_qs, p.agreed = u"04.01.2013"_qs;
    });
    // Not found: shown.
    withProbe(3, [](Instalment& p) { p.situation = 5, p.agreed = u"04.01.2013"_qs; });  // strictly after
    withProbe(5, [](Instalment& p) { p.situation = 9, p.cancelled = u"04.01.2013"_qs; });
    withProbe(7, [](Instalment& p) {  // the generation date before the due date
      p.agreement = u"S"_qs, p.generated = u"05.01.2013"_qs, p.due = u"01.01.2013"_qs;
    });
    withProbe(8, [](Instalment& p) { p.registered = u"05.01.2013"_qs; });
    withProbe(9, [](Instalment& p) { p.situation = 26, p.cancelled = u"05.01.2013"_qs; });
    withProbe(11, [](Instalment& p) {
      p.situation = 45, p.cancelled = u"05.01.2013"_qs, p.agreed = u"03.01.2013"_qs;
    });
    withProbe(12, [](Instalment& p) { p.lineSituation = 1; });
    withProbe(13, [](Instalment& p) { p.debtRow = false; });
    withProbe(14, [](Instalment& p) { p.company = 2; });
    all.push_back(group(u"G15"_qs, {15}));  // nothing of its origin at all
    // Two lines of one origin make one group; two origins, two groups.
    all.back().origins = {15, 15};
    all.push_back(group(u"G20"_qs, {20, 21}));
    all.push_back(group(u"G30"_qs, {0}));  // a null origin matches nothing
    // Never listed, though no instalment of their origins is open.
    Instalment otherCompany = group(u"X1"_qs, {40});
    otherCompany.company = 2;
    Instalment otherGuide = group(u"X2"_qs, {41});
    otherGuide.guide = 98;
    Instalment inAgreement = group(u"X3"_qs, {42});
    inAgreement.agreement = u"S"_qs;
    Instalment lineSituation = group(u"X4"_qs, {43});
    lineSituation.lineSituation = 4;
    all.insert(all.end(), {otherCompany, otherGuide, inAgreement, lineSituation});

    for (const Instalment& i : all) insert(i);
  }

  static void insert(const Instalment& i) {
    auto date = [](const QString& text) {
      return text.isEmpty() ? db::Param(nullptr) : db::Param(QDate::fromString(text, u"dd.MM.yyyy"));
    };
    if (i.debtRow)
      database().exec(QStringLiteral("INSERT INTO FI_DIVIDA (COD_EMP_DIV, COD_DIV, COD_MOD_DIV) VALUES (?, ?, 1)"),
                      {i.company, i.debt});
    database().exec(QStringLiteral("INSERT INTO FI_PARCELA (COD_EMP_PAR, COD_DIV_PAR, PARCELA_PAR, TP_PAR, "
                                   "NGUIA_PAR, SITUACAO_PAR, PARCE_PAR, DATAVENCI, DATAGERACAO_PAR, DATAINSCRI_PAR, "
                                   "DATAPARCE_PAR, DATAMOVIM_PAR, DATACANCELA_PAR) "
                                   "VALUES (?, ?, '1', 'N', ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {i.company, i.debt, i.guide, i.situation, i.agreement, date(i.due), date(i.generated),
                     date(i.registered), date(i.agreed), date(i.moved), date(i.cancelled)});
    for (int origin : i.origins)
      database().exec(QStringLiteral("INSERT INTO FI_RECEITAS (COD_EMP_FRC, COD_DIV_FRC, PARCELA_PAR_FRC, TP_PAR_FRC, "
                                     "COD_REC_FRC, CODORIGEM_FRC, CODULTORI_FRC, LVALOR_FRC, SITUACAO_FRC) "
                                     "VALUES (?, ?, '1', 'N', 1, ?, 7, 10, ?)"),
                      {i.company, i.debt, origin == 0 ? db::Param(nullptr) : db::Param(origin), i.lineSituation});
  }

  static QStringList runCheck(RecordingFrontEnd& ui) {
    const Routine* check = findRoutine(u"VerificaDiferenca");
    EXPECT_NE(check, nullptr);
    db::Connection connection(database().settings());
    runRoutine(*check, {}, connection, ui);
    EXPECT_FALSE(connection.inTransaction());
    return ui.messages;
  }
};

TEST_F(DebtBalanceTest, ShowsEachGroupWhoseOriginHadNothingOpenThenZero) {
  RecordingFrontEnd ui;
  EXPECT_EQ(runCheck(ui), kShown);
  EXPECT_TRUE(ui.labels.empty());
}

// The search finds origin 5 open once a probe is committed; one committed
// while the run shows its first message is not seen by that run.
TEST_F(DebtBalanceTest, ACommitDuringTheRunDoesNotChangeItsReport) {
  RecordingFrontEnd ui;
  ui.onMessage = [](const QString& text) {
    if (text != u"G03") return;
    Instalment p = probe(5);
    p.debt = u"P05b"_qs;
    insert(p);
  };
  EXPECT_EQ(runCheck(ui), kShown);

  RecordingFrontEnd again;
  QStringList withoutG05 = kShown;
  withoutG05.removeOne(u"G05"_qs);
  EXPECT_EQ(runCheck(again), withoutG05);
}

// The one-statement form against the search per group, on the same data:
// the same codes, in the same order, as often.
TEST_F(DebtBalanceTest, TheOneStatementFormShowsTheSameDebts) {
  Routine oneStatement = *findRoutine(u"VerificaDiferenca");
  oneStatement.query = taxpayer::debtsWithoutOpenInstalmentSql();
  oneStatement.queryFields = {u"COD_DIV_PAR"_qs};
  oneStatement.row = taxpayer::reportDebt();
  RecordingFrontEnd perGroup, single;
  db::Connection connection(database().settings());
  runRoutine(*findRoutine(u"VerificaDiferenca"), {}, connection, perGroup);
  runRoutine(oneStatement, {}, connection, single);
  EXPECT_EQ(perGroup.messages, kShown);
  EXPECT_EQ(single.messages, kShown);
}

TEST_F(DebtBalanceTest, TheProgramPrintsOneLinePerMessage) {
  database().detach();
  const auto result = test::runConversor({u"run"_qs, u"VerificaDiferenca"_qs, u"--database"_qs, database().path()},
                                         database().folder());
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  EXPECT_EQ(result.out, kShown.join(u'\n') + u'\n');
}

TEST_F(DebtBalanceTest, AnEmptyOuterListShowsOnlyZero) {
  database().exec(QStringLiteral("DELETE FROM FI_RECEITAS"));
  RecordingFrontEnd ui;
  EXPECT_EQ(runCheck(ui), QStringList{u"0"_qs});
}

}  // namespace
