// A table walked a slice at a time must give exactly what the engine gives
// sorting it whole: the same rows, in the same order, ties included, by the
// column's own collation, and all of them from one view of the database.

#include <gtest/gtest.h>

#include <QDate>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "db/QueryWalk.h"
#include "support/TestDatabase.h"
#include "util/Currency.h"

using namespace conversor;
using conversor::db::Connection;
using conversor::db::OrderedTable;
using conversor::db::QueryWalk;

namespace {

class QueryWalkTest : public test::DatabaseTest {
 protected:
  static void SetUpTestSuite() {
    DatabaseTest::SetUpTestSuite();
    database().exec(QStringLiteral("CREATE TABLE T_WALK (GRP INTEGER NOT NULL, CODE VARCHAR(10) NOT NULL, "
                                   "TXT VARCHAR(20), PRIMARY KEY (GRP, CODE))"));
    // Case and accents ignored: an order no byte comparison gives.
    database().exec(QStringLiteral("CREATE TABLE T_WALK_CI (GRP INTEGER NOT NULL, "
                                   "CODE VARCHAR(10) CHARACTER SET WIN1252 NOT NULL COLLATE WIN_PTBR, "
                                   "TXT VARCHAR(20), PRIMARY KEY (GRP, CODE))"));
  }

  void SetUp() override {
    database().exec(QStringLiteral("DELETE FROM T_WALK"));
    database().exec(QStringLiteral("DELETE FROM T_WALK_CI"));
  }

  static void add(const QString& table, int group, const QString& code) {
    database().exec(QStringLiteral("INSERT INTO %1 (GRP, CODE, TXT) VALUES (?, ?, ?)").arg(table),
                    {group, code, QStringLiteral("%1/%2").arg(group).arg(code)});
  }

  static OrderedTable ordered(const QString& table, const QString& order = u"CODE"_qs) {
    return {.table = table, .group = u"GRP"_qs, .order = order, .fields = {order, u"TXT"_qs, u"GRP"_qs}};
  }

  // What the engine gives sorting the table whole.
  static QStringList sortedWhole(const QString& table, const QString& order = u"CODE"_qs) {
    QStringList rows;
    for (const QStringList& row :
         database().rows(QStringLiteral("SELECT %2, TXT, GRP FROM %1 ORDER BY %2, GRP").arg(table, order)))
      rows << row.join(u'|');
    return rows;
  }

  // What the walk gives; `during` runs after the first row is read.
  static QStringList walked(Connection& connection, const QString& table, int sliceRows,
                            const std::function<void()>& during = {}, const QString& order = u"CODE"_qs) {
    QueryWalk walk(connection, ordered(table, order), true, sliceRows);
    EXPECT_EQ(walk.fieldNames(), (QStringList{order, u"TXT"_qs, u"GRP"_qs}));
    QStringList rows;
    // A walk that gives rows again (a slice ending short of where it
    // should) stops soon instead of running on.
    constexpr qsizetype kMostRows = 1000;
    for (; !walk.eof() && rows.size() < kMostRows; walk.next()) {
      rows << QStringList{walk.textAt(0), walk.textAt(1), walk.textAt(2)}.join(u'|');
      if (rows.size() == 1 && during) during();
    }
    return rows;
  }
};

TEST_F(QueryWalkTest, GivesTheWholeSortInEverySliceSize) {
  // Codes shared by groups (a tie, and one that ties only with its trailing
  // blank ignored), an empty code, a negative group, and two codes whose
  // order in the database's character set is not their order in Unicode
  // ("€" is 0x80 there, "é" 0xE9).
  const struct {
    int group;
    const char* code;
  } rows[] = {{1, "001"}, {1, "003"}, {1, "005"}, {1, "A"},   {1, "\u20acx"}, {1, "\u00e9x"}, {2, "003"},
              {2, "004"}, {2, "A "},  {7, "002"}, {7, "zz"},  {7, ""},        {-5, "006"},    {-5, "003"}};
  for (const auto& row : rows) add(u"T_WALK"_qs, row.group, QString::fromUtf8(row.code));
  const QStringList whole = sortedWhole(u"T_WALK"_qs);
  ASSERT_EQ(whole.size(), qsizetype(std::size(rows)));

  Connection connection(database().settings());
  for (int sliceRows : {1, 2, 3, 100}) {
    SCOPED_TRACE(sliceRows);
    EXPECT_EQ(walked(connection, u"T_WALK"_qs, sliceRows), whole);
  }
  QueryWalk walk(connection, ordered(u"T_WALK"_qs), true);
  EXPECT_EQ(walk.count(), whole.size());
}

TEST_F(QueryWalkTest, ComparesByTheColumnsCollation) {
  for (const char* code : {"a", "B", "c", "\u00e9"}) add(u"T_WALK_CI"_qs, 1, QString::fromUtf8(code));
  for (const char* code : {"A", "b", "D", "e"}) add(u"T_WALK_CI"_qs, 2, QString::fromUtf8(code));
  const QStringList whole = sortedWhole(u"T_WALK_CI"_qs);
  // The collation's order, not the bytes' ("A" < "B" < "D" < "a").
  ASSERT_EQ(whole.first(), u"a|1/a|1"_qs);
  Connection connection(database().settings());
  for (int sliceRows : {1, 2}) {
    SCOPED_TRACE(sliceRows);
    EXPECT_EQ(walked(connection, u"T_WALK_CI"_qs, sliceRows), whole);
  }
}

TEST_F(QueryWalkTest, EverySliceReadsTheDatabaseAsItWasWhenTheWalkBegan) {
  for (const char* code : {"1", "2", "3", "4", "5"}) {
    add(u"T_WALK"_qs, 1, QString::fromLatin1(code));
    add(u"T_WALK"_qs, 2, QString::fromLatin1(code));
  }
  const QStringList before = sortedWhole(u"T_WALK"_qs);
  Connection connection(database().settings());
  connection.startTransaction();
  const QStringList seen = walked(connection, u"T_WALK"_qs, 1, [&connection] {
    // Committed by another attachment, and written by the walk's own.
    database().exec(QStringLiteral("INSERT INTO T_WALK (GRP, CODE) VALUES (1, '45')"));
    database().exec(QStringLiteral("DELETE FROM T_WALK WHERE CODE = '3'"));
    connection.execute(QStringLiteral("INSERT INTO T_WALK (GRP, CODE) VALUES (2, '25')"));
    connection.commit();
  });
  EXPECT_EQ(seen, before);
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM T_WALK")), u"10"_qs);
}

TEST_F(QueryWalkTest, AnEmptyTableAndManyGroups) {
  Connection connection(database().settings());
  {
    QueryWalk empty(connection, ordered(u"T_WALK"_qs), true, 1);
    EXPECT_TRUE(empty.eof());
    EXPECT_EQ(empty.count(), 0);
  }
  // Past the groups a slice names, the table is sorted whole: the same rows.
  for (int group = 0; group <= QueryWalk::kMostGroups; ++group) {
    add(u"T_WALK"_qs, group, QStringLiteral("%1").arg(QueryWalk::kMostGroups - group, 3, 10, QChar(u'0')));
    add(u"T_WALK"_qs, group, u"032x"_qs);
  }
  EXPECT_EQ(walked(connection, u"T_WALK"_qs, 1), sortedWhole(u"T_WALK"_qs));
}

// The group and order values a slice ends on are bound back to the engine
// as they were read, typed: a NUMERIC's display text (170,5) or a
// timestamp's (its fraction of a second dropped) would not find them again.
TEST_F(QueryWalkTest, WalksKeysOfEveryKindTheEngineCompares) {
  using db::Param;
  const auto number = [](const char* text) -> Param { return Currency::parse(QString::fromLatin1(text), u'.'); };
  const auto date = [](int y, int m, int d) -> Param { return QDate(y, m, d); };
  const auto stamp = [](const char* text) -> Param { return QString::fromLatin1(text); };
  const struct Case {
    const char* name;
    const char* groupType;
    const char* orderType;
    std::vector<std::pair<Param, Param>> rows;  // group, order
  } cases[] = {
      // Fractional values, ties across groups, a negative one; the slices
      // of one to three rows end on fractional values.
      {"numeric order",
       "INTEGER",
       "NUMERIC(9,2)",
       {{1, number("0.5")}, {1, number("1.25")}, {1, number("1.5")}, {1, number("2.75")}, {1, number("10.1")},
        {1, number("-3.5")}, {2, number("1.25")}, {2, number("1.5")}, {2, number("2.7")}, {2, number("2.75")},
        {3, number("0.5")}, {3, number("10.1")}, {3, number("170.5")}, {3, number("170")}}},
      // Ties across groups, and days whose dd.MM.yyyy texts sort otherwise.
      {"date order",
       "INTEGER",
       "DATE",
       {{1, date(2024, 1, 2)}, {1, date(2023, 2, 1)}, {1, date(2023, 12, 31)}, {1, date(1999, 3, 1)},
        {2, date(2024, 1, 2)}, {2, date(2023, 2, 1)}, {2, date(2023, 3, 1)}, {3, date(2023, 12, 31)},
        {3, date(2000, 2, 29)}, {3, date(2024, 1, 2)}}},
      // Fractional groups, and instants a fraction of a second apart.
      {"numeric groups, timestamp order",
       "NUMERIC(5,1)",
       "TIMESTAMP",
       {{number("1.5"), stamp("2024-01-02 10:00:00.5")},
        {number("1.5"), stamp("2024-01-02 10:00:00.25")},
        {number("1.5"), stamp("2024-01-02 10:00:00")},
        {number("1.5"), stamp("2024-01-02 10:00:01")},
        {number("-0.5"), stamp("2024-01-02 10:00:00.25")},
        {number("-0.5"), stamp("2024-01-02 10:00:00.75")},
        {number("2"), stamp("2024-01-02 10:00:00.5")},
        {number("2"), stamp("2024-01-02 09:59:59.9999")}}},
  };
  Connection connection(database().settings());
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString table = QStringLiteral("T_WALK_KEY%1").arg(++made);
    database().exec(QStringLiteral("CREATE TABLE %1 (GRP %2 NOT NULL, ORD %3 NOT NULL, TXT VARCHAR(20), "
                                   "PRIMARY KEY (GRP, ORD))")
                        .arg(table, QString::fromLatin1(c.groupType), QString::fromLatin1(c.orderType)));
    int row = 0;
    for (const auto& [group, order] : c.rows)
      database().exec(QStringLiteral("INSERT INTO %1 (GRP, ORD, TXT) VALUES (?, ?, ?)").arg(table),
                      {group, order, QStringLiteral("row %1").arg(++row)});
    const QStringList whole = sortedWhole(table, u"ORD"_qs);
    ASSERT_EQ(whole.size(), qsizetype(c.rows.size()));
    for (int sliceRows : {1, 2, 3, 100}) {
      SCOPED_TRACE(sliceRows);
      QStringList seen;
      EXPECT_NO_THROW(seen = walked(connection, table, sliceRows, {}, u"ORD"_qs));
      EXPECT_EQ(seen, whole);
    }
  }
}

}  // namespace
