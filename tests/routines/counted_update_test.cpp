// An update and its count built from one condition, with named inputs:
// each input receives its own value, plainly, in a row's part and in the
// count read by key.

#include <gtest/gtest.h>

#include <stdexcept>

#include "routines/Reach.h"
#include "support/RecordingFrontEnd.h"
#include "support/TestDatabase.h"

using namespace conversor;
using conversor::test::RecordingFrontEnd;

namespace {

const QString kCodeType = QStringLiteral("TYPE OF COLUMN GR_CONTRIBUINTES.COD_CNT");

class CountedUpdateTest : public test::DatabaseTest {
 protected:
  void SetUp() override {
    database().exec(QStringLiteral("DELETE FROM GR_CONTRIBUINTES"));
    for (const char* code : {"A", "B", "C"})
      database().exec(QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) VALUES (1, ?, 'x')"),
                      {QString::fromLatin1(code)});
  }

  static QStringList taxpayers() {
    QStringList out;
    for (const QStringList& row :
         database().rows(QStringLiteral("SELECT COD_CNT, NOME_CNT, LOGIN_ALT_CNT FROM GR_CONTRIBUINTES ORDER BY COD_CNT")))
      out << row.join(u'|');
    return out;
  }
};

// The assignment's input is not the key: run plainly and as a row's part
// (the way a window sends it), each row gets its own name.
TEST_F(CountedUpdateTest, AnAssignmentsInputReceivesItsOwnValueNotTheKey) {
  const CountedUpdate rename(u"GR_CONTRIBUINTES", {{QStringLiteral("NOME_CNT"), QStringLiteral(":NAME")}},
                             u"COD_EMP_CNT = 1 and COD_CNT = :CODE", {{QStringLiteral("LOGIN_ALT_CNT"), QStringLiteral("'RENOMEADO'")}});
  {
    db::Connection connection(database().settings());
    db::execute(connection, rename.part({{.name = QStringLiteral("CODE"), .type = kCodeType, .value = QStringLiteral("A")},
                                         {.name = QStringLiteral("NAME"),
                                          .type = QStringLiteral("TYPE OF COLUMN GR_CONTRIBUINTES.NOME_CNT"),
                                          .value = QStringLiteral("novo")}}));
    RecordingFrontEnd ui;
    RunScope run(connection, ui, nullptr, u',');
    const std::optional<Reach> reach =
        rename.run(run, {{QStringLiteral("NAME"), QStringLiteral("outro")}, {QStringLiteral("CODE"), QStringLiteral("B")}});
    ASSERT_TRUE(reach.has_value()) << "every run counts what its update reaches";
    EXPECT_EQ(reach->rows, 1);
    EXPECT_EQ(reach->already, 0);
    connection.detach();
  }
  EXPECT_EQ(taxpayers(), (QStringList{u"A|novo|RENOMEADO"_qs, u"B|outro|RENOMEADO"_qs, u"C|x|"_qs}));

  EXPECT_THROW(rename.part({{.name = QStringLiteral("CODE"), .type = kCodeType, .value = QStringLiteral("A")}}),
               std::invalid_argument)
      << "a part without the assignment's input";
  EXPECT_THROW(rename.reachByKey(QStringLiteral("CODE"), kCodeType), std::invalid_argument)
      << "a count with an input besides the key is no read by key";
}

// The count read by its key, one key at a time and for a window's keys at
// once, gives the same reach; a tag does not decide whether a row held the
// values already.
TEST_F(CountedUpdateTest, TheCountReadByKeyCountsTheRowsTheUpdateReaches) {
  database().exec(QStringLiteral("UPDATE GR_CONTRIBUINTES SET NOME_CNT = 'y' WHERE COD_CNT = 'B'"));
  const CountedUpdate name(u"GR_CONTRIBUINTES", {{QStringLiteral("NOME_CNT"), QStringLiteral("'x'")}},
                           u"COD_EMP_CNT = 1 and COD_CNT = :CODE", {{QStringLiteral("LOGIN_ALT_CNT"), QStringLiteral("'RENOMEADO'")}});
  const KeyedRead read = name.reachByKey(QStringLiteral("CODE"), kCodeType);
  const QStringList keys{u"A"_qs, u"B"_qs, u"Z"_qs};
  const QStringList expected{u"1/1"_qs, u"1/0"_qs, u"0/0"_qs};

  db::Connection connection(database().settings());
  const auto reach = [&read](const db::Statement& row) {
    const Reach r = std::any_cast<Reach>(read.decode(row));
    return QStringLiteral("%1/%2").arg(r.rows).arg(r.already);
  };
  for (qsizetype i = 0; i < keys.size(); ++i) {
    const db::Cursor one(connection, read.one.sql(), read.one.params({{read.key, keys[i]}}));
    EXPECT_EQ(reach(*one), expected[i]) << keys[i].toStdString();
  }
  db::Params slots(keys.begin(), keys.end());
  slots.resize(std::size_t(read.slots), nullptr);
  QStringList many;
  for (db::Cursor all(connection, read.many, slots); !all.eof(); all.next()) many << reach(*all);
  EXPECT_EQ(many, expected);
  connection.detach();
}

}  // namespace
