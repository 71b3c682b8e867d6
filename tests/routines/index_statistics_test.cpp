// The statistics of the indexes a run reads by: said before the run where
// they no longer fit their tables, recomputed on request where the user
// may; and the statements that stale statistics used to send through the
// whole table find their rows by the selective index whatever those say.

#include <gtest/gtest.h>

#include "db/IndexStatistics.h"
#include "routines/IndexStatisticsCheck.h"
#include "routines/Routine.h"
#include "routines/taxpayer/Taxpayer.h"
#include "support/TestDatabase.h"

using namespace conversor;
using namespace Qt::StringLiterals;

namespace {

// `count` taxpayers of company 1, each of a name of its own, from `first` on;
// as a town's database holds them after init-db and a load: the indexes'
// statistics untouched.
void addTaxpayers(test::TestDatabase& database, int count, int first = 0) {
  database.exec(QStringLiteral("execute block as declare i integer = %1; begin "
                               "while (i < %2) do begin "
                               "insert into GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) "
                               "values (1, :i, 'CONTRIBUINTE ' || :i); i = i + 1; end end")
                    .arg(first)
                    .arg(first + count));
}

struct Check {
  QStringList notices;
};

Check check(const test::TestDatabase& database, bool recompute, const QString& user = u"ZETUSR"_s) {
  db::ConnectionSettings settings = database.settings();
  settings.user = user;
  db::Connection connection(settings);
  Check result;
  checkIndexStatistics(connection, *findRoutine(u"IncluiCPFCNPJCorvelo"), recompute,
                       [&result](const QString& notice) { result.notices << notice; });
  return result;
}

QString statistics(test::TestDatabase& database, const QString& index) {
  return database.value(u"select RDB$STATISTICS from RDB$INDICES where RDB$INDEX_NAME = ?"_s, {index});
}

const QString kStaleWarning =
    u"The engine's statistics of these indexes were computed on far fewer rows than their tables hold now (an "
    "index made on an empty table keeps selectivity 0 until recomputed): the engine may read a whole table for "
    "every row of this run.\n"
    "  IX_GR_CONTRIBUINTES_NOME on GR_CONTRIBUINTES (NOME_CNT): selectivity 0; the table holds 1500 rows\n"
    "  PK_GR_CONTRIBUINTES on GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT): selectivity 0; the table holds 1500 rows\n"
    "A database administrator (the owner of the tables, or an administrator) recomputes them with:\n"
    "SET STATISTICS INDEX IX_GR_CONTRIBUINTES_NOME;\n"
    "SET STATISTICS INDEX PK_GR_CONTRIBUINTES;\n"
    "Or let the run recompute them: --recompute-statistics, or RecomputeStatistics=1 in [Conexao] of the "
    "settings."_s;

TEST(IndexStatistics, FilledTableWithSelectivityZeroIsSaidOnceWithTheStatementsThatRecomputeIt) {
  test::TestDatabase database;
  addTaxpayers(database, 1500);
  EXPECT_EQ(check(database, false).notices, QStringList{kStaleWarning});
  // Saying is all: the statistics stay as they were.
  EXPECT_EQ(statistics(database, u"IX_GR_CONTRIBUINTES_NOME"_s), u"0"_s);
}

TEST(IndexStatistics, RecomputedOnRequestTheyAreRightAndNothingIsSaidOfThem) {
  test::TestDatabase database;
  addTaxpayers(database, 1500);
  EXPECT_EQ(check(database, true).notices,
            QStringList{u"Recomputed the statistics of the indexes IX_GR_CONTRIBUINTES_NOME, PK_GR_CONTRIBUINTES."_s});
  for (const QString& index : {u"IX_GR_CONTRIBUINTES_NOME"_s, u"PK_GR_CONTRIBUINTES"_s})
    EXPECT_NE(statistics(database, index), u"0"_s) << index.toStdString();
  EXPECT_EQ(check(database, false).notices, QStringList{});
  EXPECT_EQ(check(database, true).notices, QStringList{});
}

TEST(IndexStatistics, AUserWhoMayNotRecomputeIsToldSoAndTheWarningStands) {
  test::TestDatabase database;
  addTaxpayers(database, 1500);
  // Another user who may read and write the table, but not alter it.
  database.exec(u"grant all on GR_CONTRIBUINTES to OUTRO"_s);
  const Check refused = check(database, true, u"OUTRO"_s);
  ASSERT_EQ(refused.notices.size(), 2) << refused.notices.join(u"\n---\n").toStdString();
  EXPECT_TRUE(refused.notices[0].startsWith(
      u"The statistics of IX_GR_CONTRIBUINTES_NOME could not be recomputed: only the owner of its table or an "
      "administrator may, and the engine refused ("_s))
      << refused.notices[0].toStdString();
  EXPECT_TRUE(refused.notices[0].contains(u"no permission for ALTER access to TABLE GR_CONTRIBUINTES"_s));
  EXPECT_TRUE(refused.notices[0].endsWith(u"). The run goes on."_s));
  EXPECT_EQ(refused.notices[1], kStaleWarning);
  EXPECT_EQ(statistics(database, u"IX_GR_CONTRIBUINTES_NOME"_s), u"0"_s);
}

TEST(IndexStatistics, WhatCountsAsStale) {
  struct Case {
    const char* name;
    int rowsWhenComputed;  // -1: never computed
    int rows;
    QStringList stale;
  };
  const Case cases[] = {
      {"a small table reads fast whatever the plan", -1, 999, {}},
      {"the smallest table worth a word", -1, 1000, {u"IX_GR_CONTRIBUINTES_NOME"_s, u"PK_GR_CONTRIBUINTES"_s}},
      // A unique key has a key per row: computed on a tenth of the rows, it
      // is stale. A key that may repeat tells nothing by its count.
      {"a unique key computed on a tenth of the rows", 150, 1500, {u"PK_GR_CONTRIBUINTES"_s}},
      {"a unique key computed on more than a tenth", 151, 1500, {}},
  };
  for (const Case& c : cases) {
    test::TestDatabase database;
    if (c.rowsWhenComputed >= 0) {
      addTaxpayers(database, c.rowsWhenComputed);
      db::Connection owner(database.settings());
      for (const QString& index : {u"IX_GR_CONTRIBUINTES_NOME"_s, u"PK_GR_CONTRIBUINTES"_s})
        db::recomputeStatistics(owner, index);
    }
    addTaxpayers(database, c.rows - std::max(c.rowsWhenComputed, 0), std::max(c.rowsWhenComputed, 0));
    db::Connection connection(database.settings());
    QStringList stale;
    for (const StaleIndex& index : staleIndexes(connection, *findRoutine(u"IncluiCPFCNPJCorvelo")))
      stale << index.index.index;
    EXPECT_EQ(stale, c.stale) << c.name;
  }
}

TEST(IndexStatistics, TheTableCountStopsAtItsCap) {
  test::TestDatabase database;
  addTaxpayers(database, 30);
  db::Connection connection(database.settings());
  EXPECT_EQ(db::rowsUpTo(connection, u"GR_CONTRIBUINTES"_s, 10), 10);
  EXPECT_EQ(db::rowsUpTo(connection, u"GR_CONTRIBUINTES"_s, 100), 30);
  EXPECT_EQ(db::recomputeStatement(u"IX_PLAIN$1"_s), u"SET STATISTICS INDEX IX_PLAIN$1;"_s);
  EXPECT_EQ(db::recomputeStatement(u"ix \"odd\""_s), u"SET STATISTICS INDEX \"ix \"\"odd\"\"\";"_s);
}

// With the statistics as init-db leaves them (selectivity 0 on filled
// tables), the engine would combine the case number's or the name's index
// with the key that leads with the company, which matches every row.
TEST(IndexStatistics, CourtCaseAndDocumentLookupsKeepOffTheCompanyKeyWithStaleStatistics) {
  test::TestDatabase database;
  addTaxpayers(database, 1500);
  database.exec(
      u"execute block as declare i integer = 0; begin while (i < 1500) do begin "
      "insert into FI_DVAT_PROCESSO (COD_EMP_FDT, COD_PRO_FDT, ANO_PRO_FDT, NPROCESSOCNJ_FDT, COD_SITU_FDT, "
      "COD_CNT_FDT) values (1, :i, '2015', 'CNJ' || :i, '1', :i); "
      "insert into FI_DVAT_REL_CERT_PROC values (1, :i, 2015, 1, :i, '2015'); "
      "insert into FI_DVAT_CERTIDAO values (1, :i, 2015, 1); "
      "insert into FI_DVAT_PARCELAS_CERT values (1, :i, 2015, 1, 'D' || :i, '1', 'N'); i = i + 1; end end"_s);
  for (const QString& code : {u"1"_s, u"2"_s, u"3"_s})
    database.exec(u"insert into FI_DVAT_SITUACAO values (1, ?, 'SITUACAO', 'ACAO')"_s, {code});
  db::Connection connection(database.settings());
  struct Lookup {
    QString sql;
    QString index;  // the one that must find the rows
  };
  std::vector<Lookup> lookups;
  const QStringList court = taxpayer::courtCaseLookups();
  for (const QString& sql : court)
    lookups.push_back({sql, sql.contains(u"NOME_CNT"_s) ? u"IX_GR_CONTRIBUINTES_NOME"_s
                                                        : u"IX_FI_DVAT_PROCESSO_CNJ"_s});
  for (const QString& sql : taxpayer::documentImportStatements())
    lookups.push_back({sql, u"IX_GR_CONTRIBUINTES_NOME"_s});
  ASSERT_EQ(lookups.size(), 8u);
  for (const Lookup& lookup : lookups) {
    const QString plan = db::statementPlan(connection, lookup.sql);
    EXPECT_TRUE(plan.contains(lookup.index)) << plan.toStdString() << "\n" << lookup.sql.toStdString();
    EXPECT_FALSE(plan.contains(u"PK_FI_DVAT_PROCESSO"_s)) << plan.toStdString() << "\n" << lookup.sql.toStdString();
    EXPECT_FALSE(plan.contains(u"PK_GR_CONTRIBUINTES"_s)) << plan.toStdString() << "\n" << lookup.sql.toStdString();
    EXPECT_FALSE(plan.contains(u"NATURAL"_s)) << plan.toStdString() << "\n" << lookup.sql.toStdString();
  }
}

}  // namespace

namespace {

// The debt check's search of an origin, alone and inside the one-statement
// list: the revenue lines by the origin's index alone, not combined with
// the one that leads with the company.
TEST(IndexStatistics, TheDebtSearchFindsRevenueLinesByTheOriginAloneWithStaleStatistics) {
  test::TestDatabase database;
  database.exec(u"insert into GR_RECEITA values (1, 1, 'RECEITA')"_s);
  database.exec(
      u"execute block as declare i integer = 0; begin while (i < 1500) do begin "
      "insert into FI_DIVIDA (COD_EMP_DIV, COD_DIV, COD_MOD_DIV, COD_CAD_DIV) values (1, 'D' || :i, 1, :i); "
      "insert into FI_PARCELA (COD_EMP_PAR, COD_DIV_PAR, PARCELA_PAR, TP_PAR, NGUIA_PAR, PARCE_PAR, SITUACAO_PAR) "
      "values (1, 'D' || :i, '1', 'N', 99, 'N', 3); "
      "insert into FI_RECEITAS (COD_EMP_FRC, COD_DIV_FRC, PARCELA_PAR_FRC, TP_PAR_FRC, COD_REC_FRC, CODORIGEM_FRC, "
      "SITUACAO_FRC) values (1, 'D' || :i, '1', 'N', 1, :i, 3); i = i + 1; end end"_s);
  db::Connection connection(database.settings());
  const std::string_view list = taxpayer::debtsWithoutOpenInstalmentSql();
  for (const QString& sql :
       {taxpayer::debtSearchSql(), QString::fromUtf8(list.data(), static_cast<qsizetype>(list.size()))}) {
    const QString plan = db::statementPlan(connection, sql);
    EXPECT_TRUE(plan.contains(u"(FI_RECEITAS INDEX (IX_FI_RECEITAS_ORIGEM)"_s)) << plan.toStdString();
    EXPECT_FALSE(plan.contains(u"IX_FI_RECEITAS_ORIGEM, "_s)) << plan.toStdString();
    EXPECT_FALSE(plan.contains(u", IX_FI_RECEITAS_ORIGEM"_s)) << plan.toStdString();
  }
}

}  // namespace
