// Statements with named inputs: how a text is rendered for the engine, and
// that the engine receives each value where its name stands.

#include <gtest/gtest.h>

#include <stdexcept>

#include "db/NamedStatement.h"
#include "db/Reads.h"
#include "Printing.h"
#include "support/TestDatabase.h"

using namespace conversor;
using conversor::db::NamedStatement;

namespace {

TEST(NamedStatement, RendersEachNameOutsideLiteralsAndCommentsAsAMarker) {
  struct Case {
    const char* text;
    const char* sql;
    const char* names;  // NamedStatement::names(), joined by ','
  } cases[] = {
      {"update T set A = :A where K = :KEY", "update T set A = ? where K = ?", "A,KEY"},
      {"select :k, :K, :Other_1$ from X", "select ?, ?, ? from X", "K,OTHER_1$"},
      {"select ':A', 'it''s :A', \"q:A\" from X where K = :KEY", "select ':A', 'it''s :A', \"q:A\" from X where K = ?",
       "KEY"},
      {"select q'{:A}', Q'<'':A>', q'!:A!' from X where K = :KEY",
       "select q'{:A}', Q'<'':A>', q'!:A!' from X where K = ?", "KEY"},
      {"select 1 -- :A\nfrom X /* :B */ where K = :KEY", "select 1 -- :A\nfrom X /* :B */ where K = ?", "KEY"},
      // Not a name: a colon before a digit or a blank, and a q that ends a
      // name ("seq'...'" is no q-literal).
      {"select 'a:1' || : A from X where K = :KEY1", "select 'a:1' || : A from X where K = ?", "KEY1"},
      {"select seq'(:A' from X where K = :KEY", "select seq'(:A' from X where K = ?", "KEY"},
      {"select 1 from X", "select 1 from X", ""},
  };
  for (const Case& c : cases) {
    const NamedStatement statement{QString::fromUtf8(c.text)};
    EXPECT_EQ(statement.text(), QString::fromUtf8(c.text));
    EXPECT_EQ(statement.sql(), QString::fromUtf8(c.sql)) << c.text;
    EXPECT_EQ(statement.names().join(u','), QString::fromUtf8(c.names)) << c.text;
  }
}

TEST(NamedStatement, LaysOutTheValuesInTheOrderOfTheMarkers) {
  const NamedStatement statement(QStringLiteral("update T set A = :VALUE, B = :key where K = :KEY or V = :value"));
  const db::Params params =
      statement.params({{QStringLiteral("key"), QStringLiteral("k")}, {QStringLiteral("UNUSED"), 7},
                        {QStringLiteral("Value"), QStringLiteral("v")}});
  EXPECT_EQ(params, (db::Params{QStringLiteral("v"), QStringLiteral("k"), QStringLiteral("k"), QStringLiteral("v")}));
}

TEST(NamedStatement, RefusesAPositionalMarkerAndAMissingValue) {
  EXPECT_THROW(NamedStatement(QStringLiteral("update T set A = ? where K = :KEY")), std::invalid_argument);
  EXPECT_NO_THROW(NamedStatement(QStringLiteral("update T set A = '?' where K = :KEY")));
  const NamedStatement statement(QStringLiteral("update T set A = :VALUE where K = :KEY"));
  EXPECT_THROW(statement.params({{QStringLiteral("KEY"), 1}}), std::invalid_argument);
}

class NamedStatementRun : public test::DatabaseTest {};

// The engine gets every value where its name stands: a repeated name twice,
// a literal that looks like a name untouched.
TEST_F(NamedStatementRun, TheEngineReceivesEachValueWhereItsNameStands) {
  database().exec(QStringLiteral("DELETE FROM GR_CONTRIBUINTES"));
  db::Connection connection(database().settings());
  const NamedStatement insert(QStringLiteral(
      "insert into GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT, CNPJ_CNT, LOGIN_ALT_CNT) "
      "values (1, :CODE, ':CODE' || :NAME, :CODE, 'x?')"));
  db::execute(connection, insert, {{QStringLiteral("NAME"), QStringLiteral("-n")}, {QStringLiteral("CODE"), QStringLiteral("7")}});
  const NamedStatement read(QStringLiteral(
      "select NOME_CNT || '|' || CNPJ_CNT || '|' || LOGIN_ALT_CNT as ALL_OF from GR_CONTRIBUINTES where COD_CNT = :CODE"));
  EXPECT_EQ(db::firstText(connection, read, {{QStringLiteral("CODE"), QStringLiteral("7")}}, u"ALL_OF"),
            QStringLiteral(":CODE-n|7|x?"));
  connection.detach();
}

}  // namespace
