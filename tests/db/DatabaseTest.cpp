/*
 * Runs the database layer against a real Firebird engine: values bound and read, statements
 * reused, cursors, transactions and their units, buffered inserts, failures to attach, and the
 * catalogue's tables and generators. Tests share their suite's database through database() and
 * start with the two tables they fill emptied. Where commit or transaction state matters, a test
 * opens further connections on the same settings, since only another attachment can show that a
 * write was committed. Refusals are checked by the engine's words, and then by what the tables
 * hold.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

#include "db/Catalogue.h"
#include "db/Database.h"
#include "db/Reads.h"
#include "db/RowBuffer.h"
#include "Printing.h"
#include "support/TestDatabase.h"

using namespace conversor;
using conversor::db::Connection;
using conversor::db::DatabaseError;
using conversor::db::Params;
using conversor::db::Unit;
using conversor::db::UnitWrites;

namespace {

// T_NUMBERS has a column for each kind of value the tests bind. It also appears in the table list
// that TheCatalogueHoldsEveryTableAndGenerator expects, so a table added to or renamed in this
// suite has to be changed there too.
class DatabaseLayer : public test::DatabaseTest {
 protected:
  // This hides the base's static method of the same name, and GoogleTest calls only this one, so
  // the base's must be called by hand, and first: database() is used straight after it.
  static void SetUpTestSuite() {
    DatabaseTest::SetUpTestSuite();
    database().exec(QStringLiteral(
        "CREATE TABLE T_NUMBERS (ID INTEGER NOT NULL PRIMARY KEY, N152 NUMERIC(15,2), N154 NUMERIC(15,4), "
        "N184 NUMERIC(18,4), N186 NUMERIC(18,6), D DOUBLE PRECISION, I INTEGER, T VARCHAR(30), DT DATE, "
        "TS TIMESTAMP, C CHAR(3))"));
  }

  // Rows are cleared before each test and not after it, so a test that stopped halfway leaves
  // nothing for the next. Several tests insert the same taxpayer codes and would otherwise meet
  // the primary key.
  void SetUp() override {
    database().exec(QStringLiteral("DELETE FROM T_NUMBERS"));
    database().exec(QStringLiteral("DELETE FROM GR_CONTRIBUINTES"));
  }

  // The insert runs on the connection given, and so belongs to whatever transaction or unit is
  // open there. The first key column is fixed at 1, so repeating a code is enough to get a
  // duplicate key. The SQL text does not vary, which lets the connection reuse one prepared
  // statement.
  static void addTaxpayer(Connection& connection, const QString& code, const QString& name = {}) {
    connection.execute(QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, NOME_CNT) VALUES (1, ?, ?)"),
                       {code, name});
  }

  // Reads through the helper's own attachment, so the work of another connection shows up only
  // once it is committed. The codes are sorted as text to make the joined string predictable.
  static QString taxpayerCodes() {
    QStringList codes;
    for (const auto& row : database().rows(QStringLiteral("SELECT COD_CNT FROM GR_CONTRIBUINTES ORDER BY COD_CNT")))
      codes << row.front();
    return codes.join(u',');
  }
};

// ---------------------------------------------------------------------------
// Exact decimals

TEST_F(DatabaseLayer, CurrencyRoundTripsExactlyThroughNumericColumns) {
  struct Case {
    const char* value;
    const char* n152;  // what a column with two decimals keeps
  };
  // The value is what gets parsed and bound to all three columns. For "1,005" that is 10050 ticks:
  // N154 and N184 give back all of them, while N152 keeps 1,01. "99999999999,9999" carries through
  // all its digits when N152 rounds it.
  const Case cases[] = {
      {"0,0001", "0"},
      {"-30", "-30"},
      {"170,5", "170,5"},
      {"99999999999,9999", "100000000000"},
      {"1,005", "1,01"},    // a third decimal on (15,2), half away from zero
      {"-1,005", "-1,01"},
      {"1,0049", "1"},
      {"0,12345", "0,12"},  // a fifth decimal is rounded on parsing: 0,1235
  };
  Connection& connection = database().connection();
  // Reading through a second attachment shows the committed values, not something the writing
  // connection still holds. The insert runs outside a transaction, so it is visible here at once.
  Connection reader(database().settings());
  int id = 0;
  for (const Case& c : cases) {
    const Currency value = Currency::parse(QString::fromLatin1(c.value));
    connection.execute(QStringLiteral("INSERT INTO T_NUMBERS (ID, N152, N154, N184) VALUES (?, ?, ?, ?)"),
                       {++id, value, value, value});
    db::Statement& select = reader.statement(QStringLiteral("SELECT * FROM T_NUMBERS WHERE ID = ?"));
    select.open({id});
    ASSERT_FALSE(select.eof());
    EXPECT_EQ(select.currency(u"N154"), value) << c.value;
    EXPECT_EQ(select.currency(u"N184"), value) << c.value;
    EXPECT_EQ(select.currency(u"N152"), Currency::parse(QString::fromLatin1(c.n152))) << c.value;
    // The text form drops trailing zeros, so a stored 170.50 reads as "170,5".
    EXPECT_EQ(select.text(u"N152"), QString::fromLatin1(c.n152)) << c.value;
    EXPECT_EQ(select.text(u"N184"), value.toText()) << c.value;
    // The next round gets this same statement object back from the connection, so its cursor is
    // closed before it is opened again.
    select.close();
  }
  EXPECT_EQ(Currency::parse(QStringLiteral("0,12345")).toText(), QStringLiteral("0,1235"));
}

TEST_F(DatabaseLayer, NumericWithMoreDecimalsReadsRoundedToFour) {
  Connection& connection = database().connection();
  // The numbers stand in the SQL as literals because a Currency parameter would already have lost
  // the fifth and sixth decimals. 1.234550 is 12345.5 ticks and reads as 12346, while 1.234549
  // falls just short of the half and reads as 12345.
  connection.execute(QStringLiteral("INSERT INTO T_NUMBERS (ID, N186) VALUES (1, 1.234550)"));
  connection.execute(QStringLiteral("INSERT INTO T_NUMBERS (ID, N186) VALUES (2, -1.234550)"));
  connection.execute(QStringLiteral("INSERT INTO T_NUMBERS (ID, N186) VALUES (3, 1.234549)"));
  db::Statement& select = connection.statement(QStringLiteral("SELECT N186 FROM T_NUMBERS ORDER BY ID"));
  select.open();
  EXPECT_EQ(select.currency(u"N186").ticks(), 12346);
  select.next();
  EXPECT_EQ(select.currency(u"N186").ticks(), -12346);
  select.next();
  EXPECT_EQ(select.currency(u"N186").ticks(), 12345);
  select.close();
}

TEST_F(DatabaseLayer, ValuesOfEveryKindBindAndRead) {
  Connection& connection = database().connection();
  // One statement mixes a 64-bit integer, a Currency, a plain integer, texts and a date. The
  // timestamp goes in as a year-month-day text, which the engine converts, and reads back below in
  // the day.month.year form.
  connection.execute(QStringLiteral("INSERT INTO T_NUMBERS (ID, D, I, T, DT, TS, C) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {std::int64_t{7}, Currency::parse(QStringLiteral("2,5")), 42, QStringLiteral("Ação"),
                      QDate(2016, 3, 1), QStringLiteral("2019-05-30 19:02:28"), QStringLiteral("E")});
  // A date given as a day.month.year text is read so by the engine.
  connection.execute(QStringLiteral("UPDATE T_NUMBERS SET N152 = ?, T = T || ? WHERE ID = 7 AND DT = ?"),
                     {QStringLiteral("12.5"), QStringLiteral("!"), QStringLiteral("01.03.2016")});
  db::Statement& select = connection.statement(QStringLiteral("SELECT * FROM T_NUMBERS"));
  select.open();
  ASSERT_FALSE(select.eof());
  EXPECT_EQ(select.text(u"D"), QStringLiteral("2,5"));
  EXPECT_EQ(select.currency(u"D").ticks(), 25000);
  EXPECT_EQ(select.integer(u"I"), 42);
  EXPECT_EQ(select.text(u"I"), QStringLiteral("42"));
  EXPECT_EQ(select.text(u"T"), QStringLiteral("Ação!"));
  EXPECT_EQ(select.text(u"DT"), QStringLiteral("01.03.2016"));
  EXPECT_EQ(select.text(u"TS"), QStringLiteral("30.05.2019 19:02:28"));
  EXPECT_EQ(select.text(u"C"), QStringLiteral("E  "));  // a CHAR keeps its blanks
  // N152 was set from the text "12.5". A text parameter is converted by the engine, which wants a
  // dot, unlike Currency's own parsing with its comma.
  EXPECT_EQ(select.currency(u"N152").ticks(), 125000);
  // Reading a decimal as an integer rounds instead of cutting off: 12.50 gives 13.
  EXPECT_EQ(select.integer(u"N152"), 13);
  select.next();
  EXPECT_TRUE(select.eof());
}

TEST_F(DatabaseLayer, NullsReadAsEmptyTextAndZero) {
  Connection& connection = database().connection();
  // An invalid QDate is stored as null, just as nullptr is. D is not in the column list at all,
  // and so is null as well.
  connection.execute(QStringLiteral("INSERT INTO T_NUMBERS (ID, N152, T, DT, I) VALUES (1, ?, ?, ?, ?)"),
                     {nullptr, nullptr, QDate(), nullptr});
  db::Statement& select = connection.statement(QStringLiteral("SELECT N152, T, DT, I, D FROM T_NUMBERS"));
  select.open();
  ASSERT_FALSE(select.eof());
  for (const char16_t* field : {u"N152", u"T", u"DT", u"I", u"D"}) {
    const QStringView name(field);
    // The text and number readers turn a null into an empty text or a zero without complaint, so
    // isNull is what tells a null from a stored zero.
    EXPECT_TRUE(select.isNull(name)) << name.toString().toStdString();
    EXPECT_EQ(select.text(name), QString());
    EXPECT_EQ(select.integer(name), 0);
    EXPECT_EQ(select.currency(name), Currency());
  }
  select.close();
  // A statement whose slot once took a text still takes a null after it.
  db::Statement& update = connection.statement(QStringLiteral("UPDATE T_NUMBERS SET T = ? WHERE ID = 1"));
  update.execute({QStringLiteral("x")});
  update.execute({nullptr});
  // COALESCE turns the null into a word, since a null read as text would look the same as an empty
  // string.
  EXPECT_EQ(database().value(QStringLiteral("SELECT COALESCE(T, 'null') FROM T_NUMBERS")), QStringLiteral("null"));
}

// A value read typed binds back to itself, whatever its display text loses
// (a decimal comma, the digits past the fifteenth, a fraction of a second).
TEST_F(DatabaseLayer, AValueReadTypedFindsItselfAgain) {
  // The names are looked up by the variant's index, so they must stand in the order of db::Param's
  // alternatives; reordering those without this array would mislabel every failure.
  const auto kind = [](const db::Param& value) {
    static const char* const kinds[] = {"null", "text", "integer", "int", "currency", "date"};
    return std::string(kinds[value.index()]);
  };
  // The kind is the alternative that value() is expected to choose. 922337203685477.5807 is
  // exactly the largest tick count and still comes as a currency; 92233720368547758.07 would need
  // about 100 times as many ticks, and -0.000001 has more decimals than ticks can hold, so both
  // come as text.
  const struct {
    const char* type;
    const char* literal;
    const char* kind;
  } cases[] = {
      {"INTEGER", "-42", "integer"},
      {"BIGINT", "9223372036854775807", "integer"},
      {"NUMERIC(15,2)", "170.5", "currency"},
      {"NUMERIC(18,4)", "922337203685477.5807", "currency"},
      {"NUMERIC(18,2)", "92233720368547758.07", "text"},  // past a Currency's range
      {"NUMERIC(18,6)", "-0.000001", "text"},
      {"DOUBLE PRECISION", "0.1", "text"},
      {"FLOAT", "0.1", "text"},
      {"DATE", "'2016-03-01'", "date"},
      {"TIME", "'19:02:28.1234'", "text"},
      {"TIMESTAMP", "'2019-05-30 19:02:28.0001'", "text"},
      {"VARCHAR(10)", "'Ação '", "text"},
      {"CHAR(3)", "'E'", "text"},
      {"BOOLEAN", "FALSE", "text"},
      {"INTEGER", "NULL", "null"},
  };
  Connection& connection = database().connection();
  for (const auto& c : cases) {
    // A cast stands in for a column of each type, so no table is needed. RDB$DATABASE holds a
    // single row, which makes the count further down either 1 or 0.
    const QString cast = QStringLiteral("CAST(%1 AS %2)").arg(QString::fromUtf8(c.literal), QString::fromLatin1(c.type));
    SCOPED_TRACE(cast.toStdString());
    db::Statement& read = connection.statement(QStringLiteral("SELECT %1 AS V FROM RDB$DATABASE").arg(cast));
    read.open();
    const db::Param value = read.value(u"V");
    read.close();
    EXPECT_EQ(kind(value), c.kind);
    // In SQL a comparison with null is not true even for another null, so a null could not find
    // itself and the case ends with its kind.
    if (std::holds_alternative<std::nullptr_t>(value)) continue;
    db::Statement& found =
        connection.statement(QStringLiteral("SELECT COUNT(*) AS N FROM RDB$DATABASE WHERE %1 = ?").arg(cast));
    // Binding the value must not raise, and the comparison must then hold exactly. A typed read
    // that dropped the fraction of 19:02:28.1234 would bind without error but count 0.
    EXPECT_NO_THROW(found.openSingleRow({value}));
    EXPECT_EQ(found.integer(u"N"), 1);
  }
}

// ---------------------------------------------------------------------------
// Fields, errors, prepared statements

TEST_F(DatabaseLayer, FieldsAreFoundByNameInAnyCase) {
  Connection& connection = database().connection();
  addTaxpayer(connection, QStringLiteral("001"), QStringLiteral("MARIA"));
  // The engine folds unquoted names to upper case and calls the unnamed aggregate COUNT, so these
  // lookups cover a plain column, an alias and a generated name, each asked for in varying case.
  db::Statement& select = connection.statement(
      QStringLiteral("select cod_cnt, nome_cnt as Nome, count(*) from gr_contribuintes group by 1, 2"));
  select.open();
  EXPECT_EQ(select.text(u"COD_CNT"), QStringLiteral("001"));
  EXPECT_EQ(select.text(u"Cod_Cnt"), QStringLiteral("001"));
  EXPECT_EQ(select.text(u"nome"), QStringLiteral("MARIA"));
  EXPECT_EQ(select.text(u"NOME_CNT"), QStringLiteral("MARIA"));  // the column's own name behind the alias
  EXPECT_EQ(select.integer(u"count"), 1);
  try {
    // An unknown name has to raise an error: an empty text here would be taken for a null column.
    select.text(u"NO_SUCH_FIELD");
    ADD_FAILURE() << "an unknown field was read";
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Field 'NO_SUCH_FIELD' not found"));
  }
  select.close();
}

TEST_F(DatabaseLayer, ARefusedStatementCarriesTheEnginesText) {
  Connection& connection = database().connection();
  try {
    connection.execute(QStringLiteral("UPDATE NO_SUCH_TABLE SET X = 1"));
    FAIL() << "the statement was accepted";
  } catch (const DatabaseError& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("Table unknown"))) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(QStringLiteral("NO_SUCH_TABLE"))) << e.message().toStdString();
  }
  addTaxpayer(connection, QStringLiteral("001"));
  try {
    // The same code again breaks the primary key, and the engine's text must name the constraint
    // as well as the kind of error.
    addTaxpayer(connection, QStringLiteral("001"));
    FAIL() << "a duplicate key was accepted";
  } catch (const DatabaseError& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("PRIMARY or UNIQUE KEY"))) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(QStringLiteral("PK_GR_CONTRIBUINTES"))) << e.message().toStdString();
  }
  try {
    // T_NUMBERS is empty in this test, so no row could match. The refusal comes from converting
    // "abc" for the integer parameter, not from storing it.
    connection.execute(QStringLiteral("UPDATE T_NUMBERS SET I = ? WHERE ID = 1"), {QStringLiteral("abc")});
    FAIL() << "a text was taken as an integer";
  } catch (const DatabaseError& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("conversion error"))) << e.message().toStdString();
  }
  // Two placeholders with one value: a wrong number of parameters is an error, and the absent one
  // is not filled with null.
  EXPECT_THROW(connection.execute(QStringLiteral("UPDATE T_NUMBERS SET I = ? WHERE ID = ?"), {1}), DatabaseError);
  // The failures left the connection usable.
  EXPECT_EQ(taxpayerCodes(), QStringLiteral("001"));
}

TEST_F(DatabaseLayer, TextTheDatabaseCannotHoldIsRefused) {
  Connection& connection = database().connection();
  // The database keeps WIN1252: accented Portuguese fits, Chinese does not.
  addTaxpayer(connection, QStringLiteral("001"), QStringLiteral("JOÃO DA CONCEIÇÃO"));
  EXPECT_EQ(database().value(QStringLiteral("SELECT NOME_CNT FROM GR_CONTRIBUINTES")),
            QStringLiteral("JOÃO DA CONCEIÇÃO"));
  try {
    addTaxpayer(connection, QStringLiteral("002"), QStringLiteral("王"));
    FAIL() << "a text outside WIN1252 was stored";
  } catch (const DatabaseError& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("transliterate"))) << e.message().toStdString();
  }
  // Only the first insert left a row; the refused name was not stored with a replacement
  // character.
  EXPECT_EQ(taxpayerCodes(), QStringLiteral("001"));
}

TEST_F(DatabaseLayer, AStatementIsPreparedOnceAndReused) {
  // A connection of its own starts with no statements from other tests, so the insert below is
  // sure to need its one prepare.
  Connection connection(database().settings());
  const QString sql = QStringLiteral("SELECT COUNT(*) AS N FROM GR_CONTRIBUINTES WHERE COD_CNT = ?");
  db::Statement& first = connection.statement(sql);
  // Taken after the select was prepared, so the 50 rounds of reuse must add nothing to it and the
  // 50 inserts, which share one SQL text, add exactly one.
  const std::uint64_t prepared = connection.prepareCount();
  for (int i = 0; i < 50; ++i) {
    db::Statement& again = connection.statement(sql);
    // The same object comes back for the same SQL, not an equal copy. Two callers using one SQL
    // text on a connection therefore share a single cursor, and each has to close it before the
    // other opens it.
    EXPECT_EQ(&again, &first);
    again.open({QString::number(i)});
    EXPECT_EQ(again.integer(u"N"), 0);
    again.close();
  }
  for (int i = 0; i < 50; ++i) addTaxpayer(connection, QString::number(i));
  // One prepare for the select, one for the insert.
  EXPECT_EQ(connection.prepareCount(), prepared + 1);
  EXPECT_EQ(first.sql(), sql);
}

TEST_F(DatabaseLayer, InsertReturningMakesTheRowReadable) {
  Connection& connection = database().connection();
  // The key is drawn from the generator inside the insert, and RETURNING hands it back, so no
  // second query is needed to learn it.
  db::Statement& insert = connection.statement(QStringLiteral(
      "INSERT INTO IP_HIS_ALTERACOES (COD_IHA, COD_EMP_IHA, COD_IPT_IHA, OBS_IHA, DTA_ALT_IHA) "
      "VALUES (GEN_ID(GEN_IP_HISALTERACOES, 1), 1, ?, ?, ?) RETURNING COD_IHA, COD_IPT_IHA"));
  const QString note = QStringLiteral("Área alterada\r\nPelo recadastramento");
  insert.execute({QStringLiteral("000000123"), note, QStringLiteral("30.05.2019 19:02:28")});
  // The returned row is readable straight after execute, with no open or next.
  const std::int64_t first = insert.integer(u"cod_iha");
  EXPECT_GT(first, 0);
  EXPECT_EQ(insert.text(u"COD_IPT_IHA"), QStringLiteral("000000123"));
  // Executing again replaces the returned row. The generator moves on by one for each insert, and
  // nothing else draws from it in between, so the new key is first + 1.
  insert.execute({QStringLiteral("000000124"), nullptr, nullptr});
  EXPECT_EQ(insert.integer(u"COD_IHA"), first + 1);
  // The long note went into a text blob and reads back whole.
  db::Statement& select =
      connection.statement(QStringLiteral("SELECT OBS_IHA, DTA_ALT_IHA FROM IP_HIS_ALTERACOES WHERE COD_IHA = ?"));
  select.open({first});
  // The line break inside the note must come back as the same \r\n pair.
  EXPECT_EQ(select.text(u"OBS_IHA"), note);
  EXPECT_EQ(select.text(u"DTA_ALT_IHA"), QStringLiteral("30.05.2019 19:02:28"));
  select.close();
}

// ---------------------------------------------------------------------------
// Transactions and units

TEST_F(DatabaseLayer, AStatementOutsideATransactionTakesEffectAtOnce) {
  Connection writer(database().settings());
  Connection reader(database().settings());
  const QString count = QStringLiteral("SELECT COUNT(*) AS N FROM GR_CONTRIBUINTES");
  // The count is opened afresh and closed on each call, so it reflects what is committed at that
  // moment and not an earlier result.
  auto seen = [&] {
    db::Statement& s = reader.statement(count);
    s.open();
    const std::int64_t n = s.integer(u"N");
    s.close();
    return n;
  };
  addTaxpayer(writer, QStringLiteral("001"));
  EXPECT_FALSE(writer.inTransaction());
  EXPECT_EQ(seen(), 1);

  // From here until commit or rollback the writer's statements are held together, and no longer
  // take effect one by one.
  writer.startTransaction();
  EXPECT_TRUE(writer.inTransaction());
  addTaxpayer(writer, QStringLiteral("002"));
  EXPECT_EQ(seen(), 1);  // not committed yet
  writer.commit();
  EXPECT_FALSE(writer.inTransaction());
  EXPECT_EQ(seen(), 2);

  writer.startTransaction();
  addTaxpayer(writer, QStringLiteral("003"));
  writer.rollback();
  EXPECT_EQ(seen(), 2);

  {
    // Going away with an open transaction takes it back.
    Connection leaving(database().settings());
    // There is no commit or rollback in this block on purpose: the connection's destructor has to
    // deal with the open transaction.
    leaving.startTransaction();
    addTaxpayer(leaving, QStringLiteral("004"));
  }
  EXPECT_EQ(seen(), 2);
  EXPECT_EQ(taxpayerCodes(), QStringLiteral("001,002"));
}

TEST_F(DatabaseLayer, ACursorOpenedOutsideATransactionSeesItsRowsToTheEnd) {
  Connection connection(database().settings());
  for (int i = 1; i <= 5; ++i) addTaxpayer(connection, QString::number(i));
  db::Statement& select =
      connection.statement(QStringLiteral("SELECT COD_CNT FROM GR_CONTRIBUINTES ORDER BY COD_CNT"));
  QStringList codes;
  // Each update in the loop commits by itself while the cursor is still open. If the cursor
  // depended on the transaction being committed, the walk would break off after the first row
  // instead of reaching the fifth.
  for (select.open(); !select.eof(); select.next()) {
    codes << select.text(u"COD_CNT");
    // Statements of their own run while the cursor is open.
    connection.execute(QStringLiteral("UPDATE GR_CONTRIBUINTES SET LOGIN_ALT_CNT = 'X' WHERE COD_CNT = ?"),
                       {codes.back()});
  }
  EXPECT_EQ(codes.join(u','), QStringLiteral("1,2,3,4,5"));
  // Counted through another attachment, so all five updates are known to be committed although no
  // transaction was started by hand.
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES WHERE LOGIN_ALT_CNT = 'X'")),
            QStringLiteral("5"));
  // Reading past the end gives empty values, as an empty result does.
  EXPECT_EQ(select.text(u"COD_CNT"), QString());
}

// The cursors this attachment holds open, as the engine counts them: a
// statement with a result not read to its end is "stalled" (state 2), and a
// cursor of its own transaction keeps that transaction too.
struct OpenCursors {
  std::int64_t statements = 0;
  std::int64_t transactions = 0;
  bool operator==(const OpenCursors&) const = default;
};

// Both queries filter on CURRENT_CONNECTION, so they have to run on the very connection being
// examined. The second leaves out the transaction it runs in, which would otherwise always be
// counted.
OpenCursors openCursors(Connection& connection) {
  const auto count = [&connection](const QString& sql) {
    return db::firstInteger(connection, sql, {}, u"N");
  };
  return {count(QStringLiteral("SELECT COUNT(*) AS N FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = "
                               "CURRENT_CONNECTION AND MON$STATE = 2")),
          count(QStringLiteral("SELECT COUNT(*) AS N FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = "
                               "CURRENT_CONNECTION AND MON$TRANSACTION_ID <> CURRENT_TRANSACTION"))};
}

TEST_F(DatabaseLayer, ACursorIsClosedHoweverItsWalkEnds) {
  Connection connection(database().settings());
  for (int i = 1; i <= 5; ++i) addTaxpayer(connection, QString::number(i));
  const QString sql = QStringLiteral("SELECT COD_CNT FROM GR_CONTRIBUINTES ORDER BY COD_CNT");
  // The baseline is measured instead of assumed to be zero, so anything the connection keeps open
  // for itself does not upset the comparisons.
  const OpenCursors none = openCursors(connection);

  // Each walk must end in an exception, and must leave the connection fit for the next case, as
  // they all share it and its cached statement.
  struct Case {
    const char* name;
    bool inTransaction;
    std::function<void()> walk;
  };
  const Case cases[] = {
      {"a throw in the middle of a walk", false,
       [&] {
         for (db::Cursor rows(connection, sql); !rows.eof(); rows.next())
           if (rows->text(u"COD_CNT") == u"3") throw std::runtime_error("stop");
       }},
      {"the same inside the explicit transaction", true,
       [&] {
         for (db::Cursor rows(connection, sql); !rows.eof(); rows.next())
           if (rows->text(u"COD_CNT") == u"3") throw std::runtime_error("stop");
       }},
      {"a first-row read of an unknown field", false,
       [&] { db::firstText(connection, sql, {}, u"NO_SUCH_FIELD"); }},
      {"a cursor moved on, then thrown past", false,
       [&] {
         db::Cursor first(connection, sql);
         // The move hands the open cursor to the new object. Leaving the scope then destroys both,
         // and the open result has to be closed by the one that holds it.
         db::Cursor moved = std::move(first);
         moved.next();
         throw std::runtime_error("stop");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The engine takes its picture of the MON$ tables at a transaction's first read of them and
    // keeps it until that transaction ends. The transaction is therefore started anew for its case
    // and the cursors are counted only after the walk; a count made before the walk would hide a
    // leak.
    if (c.inTransaction) connection.startTransaction();
    EXPECT_ANY_THROW(c.walk());
    EXPECT_EQ(openCursors(connection), none);
    // The statement opens again from its first row.
    EXPECT_EQ(db::firstText(connection, sql, {}, u"COD_CNT"), QStringLiteral("1"));
    if (c.inTransaction) connection.commit();
  }
  // The count sees a cursor left open, so the cases above can fail.
  db::Statement& left = connection.statement(sql);
  // Opened and not read to its end, this statement is what the count has to notice.
  left.open();
  EXPECT_NE(openCursors(connection), none);
  left.close();
}

TEST_F(DatabaseLayer, UndoUnitTakesBackOnlyItsOwnUnit) {
  Connection connection(database().settings());
  connection.startTransaction();
  for (int row = 1; row <= 3; ++row) {
    // One unit covers both inserts of a row, so they stand or fall together. 2A and 2B each go in
    // without error, yet neither survives.
    Unit unit(connection);
    addTaxpayer(connection, QStringLiteral("%1A").arg(row));
    addTaxpayer(connection, QStringLiteral("%1B").arg(row));
    // Row 2 goes unkept: its unit takes it back as it goes.
    if (row != 2) unit.keep();
  }
  // A unit that sent nothing costs nothing and changes nothing.
  EXPECT_TRUE(Unit(connection).undo());
  connection.commit();
  EXPECT_EQ(taxpayerCodes(), QStringLiteral("1A,1B,3A,3B"));
}

TEST_F(DatabaseLayer, AFailedStatementInAUnitLeavesTheUnitsBefore) {
  Connection connection(database().settings());
  connection.startTransaction();
  // A unit kept without having written anything must not disturb the units that follow in the same
  // transaction.
  Unit(connection).keep();
  {
    Unit first(connection);
    addTaxpayer(connection, QStringLiteral("1"));
    first.keep();
  }
  {
    Unit second(connection);
    addTaxpayer(connection, QStringLiteral("2"));
    // The refusal is caught inside the unit, but the unit is not kept, so its destructor also
    // takes back "2", which had gone in without error. "1" belongs to the unit before and stays.
    EXPECT_THROW(addTaxpayer(connection, QStringLiteral("1")), DatabaseError);
  }
  // The undo succeeded, so the transaction holds only whole units and may be committed.
  EXPECT_TRUE(connection.trustworthy());
  connection.commit();
  EXPECT_EQ(taxpayerCodes(), QStringLiteral("1"));
}

// A unit of one write sets no savepoint: its write refused leaves nothing;
// a second write is refused before it runs; a write that went through cannot
// be undone, and leaves the connection untrustworthy: its transaction cannot
// be committed, and its rollback trusts the connection again. A read before
// the first write of a unit needs no savepoint, and the write after it is
// still undone with its unit.
TEST_F(DatabaseLayer, UnitsOfOneWriteAndReadsBeforeTheFirstWrite) {
  Connection connection(database().settings());
  connection.startTransaction();
  {
    Unit unit(connection, UnitWrites::One);
    addTaxpayer(connection, QStringLiteral("1"));
    unit.keep();
  }
  {
    Unit unit(connection, UnitWrites::One);
    // The duplicate is refused by the engine, so the unit has no effect to take back and undo can
    // report success even without a savepoint.
    EXPECT_THROW(addTaxpayer(connection, QStringLiteral("1")), DatabaseError);
    EXPECT_TRUE(unit.undo());
  }
  {
    // This unit is left without keep. The select does not count as its first write, so "4" must
    // still be undone, which the codes read after the commit confirm.
    Unit unit(connection);
    connection.statement(QStringLiteral("SELECT COUNT(*) AS N FROM GR_CONTRIBUINTES")).openSingleRow();
    addTaxpayer(connection, QStringLiteral("4"));
  }
  connection.commit();
  EXPECT_EQ(taxpayerCodes(), QStringLiteral("1"));

  connection.startTransaction();
  {
    Unit unit(connection, UnitWrites::One);
    addTaxpayer(connection, QStringLiteral("2"));
    // A logic_error and not a DatabaseError: the layer itself stops the second write, before the
    // engine is asked. "2" has gone through by then and cannot be taken back alone, so undo
    // returns false.
    EXPECT_THROW(addTaxpayer(connection, QStringLiteral("3")), std::logic_error);
    EXPECT_FALSE(unit.undo());
  }
  EXPECT_FALSE(connection.trustworthy());
  // Committing now would make the stray "2" permanent, so the connection refuses until the whole
  // transaction is rolled back.
  EXPECT_THROW(connection.commit(), std::logic_error);
  connection.rollback();
  EXPECT_TRUE(connection.trustworthy());
  EXPECT_EQ(taxpayerCodes(), QStringLiteral("1"));
}

// Units nest: an inner unit's undo leaves its outer unit's work, and an
// outer unit's undo takes back its inner units', kept or not.
TEST_F(DatabaseLayer, NestedUnits) {
  Connection connection(database().settings());
  connection.startTransaction();
  {
    Unit outer(connection);
    addTaxpayer(connection, QStringLiteral("1"));
    {
      // Left without keep, this inner unit takes back "2" when its block ends, while "1", written
      // earlier by the outer unit, stays.
      Unit inner(connection);
      addTaxpayer(connection, QStringLiteral("2"));
    }
    {
      Unit inner(connection);
      addTaxpayer(connection, QStringLiteral("3"));
      inner.keep();
    }
    outer.keep();
  }
  {
    Unit outer(connection);
    addTaxpayer(connection, QStringLiteral("4"));
    // Declared in the same block as the outer unit, the inner one is destroyed first, since C++
    // destroys locals in reverse order. Its kept "5" then goes with the outer unit's undo, and "4"
    // with it.
    Unit inner(connection);
    addTaxpayer(connection, QStringLiteral("5"));
    inner.keep();
  }
  connection.commit();
  EXPECT_EQ(taxpayerCodes(), QStringLiteral("1,3"));
}

// One row read with its execution; a select of two rows, or of none, is
// refused in the engine's words.
TEST_F(DatabaseLayer, SingleRowSelects) {
  Connection connection(database().settings());
  for (const char* code : {"S1", "S2"}) addTaxpayer(connection, QString::fromLatin1(code));
  db::Statement& select = connection.statement(
      QStringLiteral("SELECT COD_CNT, COD_EMP_CNT FROM GR_CONTRIBUINTES WHERE COD_CNT LIKE ? ORDER BY COD_CNT"));
  for (int i = 0; i < 2; ++i) {  // the second time from the statement cache
    // The row is available at once and no cursor has to be closed, so the statement can be
    // executed again straight away.
    select.openSingleRow({QStringLiteral("S2")});
    EXPECT_FALSE(select.eof());
    EXPECT_EQ(select.text(u"COD_CNT"), u"S2"_qs);
    EXPECT_EQ(select.integer(u"COD_EMP_CNT"), 1);
  }
  try {
    // The pattern S% matches both S1 and S2. The refusal shows that the first row is not quietly
    // picked.
    select.openSingleRow({QStringLiteral("S%")});
    ADD_FAILURE() << "two rows were taken for one";
  } catch (const DatabaseError& e) {
    EXPECT_TRUE(e.message().contains(u"multiple rows in singleton select"_qs)) << e.message().toStdString();
  }
  try {
    // Without a wildcard this matches no row. That is an error here, unlike a plain open, where an
    // empty result just leaves eof true.
    select.openSingleRow({QStringLiteral("none")});
    ADD_FAILURE() << "no row was taken for one";
  } catch (const DatabaseError& e) {
    EXPECT_TRUE(e.message().contains(u"fetch past the last record"_qs)) << e.message().toStdString();
  }
}

TEST_F(DatabaseLayer, RowBufferGoesOnPastARefusedRow) {
  Connection connection(database().settings());
  connection.startTransaction();
  db::RowBuffer buffer(connection, QStringLiteral("GR_CONTRIBUINTES"));
  // The third row repeats code "1" and is refused, while "3" after it must still be written.
  for (const char* code : {"1", "2", "1", "3"}) {
    buffer.append();
    buffer.set(QStringLiteral("COD_EMP_CNT"), 1);
    // Field names are matched in any case, and a field set twice keeps its last value: NOME_CNT
    // gets "first" and then "NOME 3" through the lower-case name, and the table must hold the
    // latter.
    buffer.set(QStringLiteral("cod_cnt"), QString::fromLatin1(code));
    buffer.set(QStringLiteral("NOME_CNT"), QStringLiteral("first"));
    buffer.set(QStringLiteral("nome_cnt"), QStringLiteral("NOME %1").arg(QString::fromLatin1(code)));
    buffer.post();
  }
  // The result is the number of rows refused, not of rows written. Written rows leave the buffer,
  // so the second call offers only the duplicate and gets 1 again.
  EXPECT_EQ(buffer.applyUpdates(), 1);
  EXPECT_EQ(buffer.pendingCount(), 1u);  // the refused row is offered again
  EXPECT_EQ(buffer.applyUpdates(), 1);
  // Closing drops the row still pending, so the last apply has nothing to send and reports 0.
  buffer.close();
  EXPECT_EQ(buffer.applyUpdates(), 0);
  connection.commit();
  EXPECT_EQ(taxpayerCodes(), QStringLiteral("1,2,3"));
  EXPECT_EQ(database().value(QStringLiteral("SELECT NOME_CNT FROM GR_CONTRIBUINTES WHERE COD_CNT = '3'")),
            QStringLiteral("NOME 3"));
}

TEST_F(DatabaseLayer, RowBufferCanDropRefusedRowsWithTheirTexts) {
  Connection connection(database().settings());
  connection.startTransaction();
  db::RowBuffer buffer(connection, QStringLiteral("GR_CONTRIBUINTES"));
  // A duplicate key (the engine's refusal) and a value the column cannot
  // take (refused before the engine sees it), between rows that are kept.
  for (const char* code : {"1", "1", "2", "123456789012345678901234567890", "3"}) {
    // These rows are not posted. Rows 1, 2 and 3 still reach the table, so append takes in the row
    // before it and applyUpdates the last one.
    buffer.append();
    buffer.set(QStringLiteral("COD_EMP_CNT"), 1);
    buffer.set(QStringLiteral("COD_CNT"), QString::fromLatin1(code));
  }
  QStringList refusals{QStringLiteral("earlier")};
  buffer.applyUpdates(refusals);
  // The earlier entry plus one text for each refused row, in row order: the duplicate "1" first,
  // then the 30-digit code.
  ASSERT_EQ(refusals.size(), 3);
  EXPECT_EQ(refusals[0], QStringLiteral("earlier"));  // appended to, not replaced
  EXPECT_TRUE(refusals[1].contains(QStringLiteral("PRIMARY or UNIQUE KEY"))) << refusals[1].toStdString();
  EXPECT_TRUE(refusals[2].contains(QStringLiteral("truncation"))) << refusals[2].toStdString();
  // This form gives up on refused rows once their texts are handed over, whereas applyUpdates
  // without a list keeps them pending.
  EXPECT_EQ(buffer.pendingCount(), 0u);
  EXPECT_EQ(buffer.applyUpdates(), 0);  // nothing is offered again
  connection.commit();
  EXPECT_EQ(taxpayerCodes(), QStringLiteral("1,2,3"));
}

// A database of its own: the test leaves a table of its own behind.
class RowBufferBrokenOff : public test::DatabaseTest {};

TEST_F(RowBufferBrokenOff, KeepsExactlyTheRowsNotWritten) {
  // At the third row a trigger has the engine shut the inserting attachment
  // down (through an attachment of its own): that row is refused, and then
  // taking back its unit fails too, which is no refusal and breaks the
  // apply off.
  database().exec(QStringLiteral("CREATE TABLE T_ROWS (ID INTEGER NOT NULL, NAME VARCHAR(20))"));
  QString path = database().path();
  // The path is placed inside a quoted SQL literal, where a single quote has to be doubled or it
  // would end the literal early.
  path.replace(u'\'', QStringLiteral("''"));
  database().exec(QStringLiteral("CREATE TRIGGER T_ROWS_CUT FOR T_ROWS BEFORE INSERT AS BEGIN "
                                 "IF (NEW.ID = 3) THEN EXECUTE STATEMENT "
                                 "'DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ' || CURRENT_CONNECTION "
                                 "ON EXTERNAL '%1' AS USER 'ZETUSR'; END")
                      .arg(path));
  Connection connection(database().settings());
  connection.startTransaction();
  db::RowBuffer buffer(connection, QStringLiteral("T_ROWS"));
  for (int id = 1; id <= 5; ++id) {
    buffer.append();
    buffer.set(QStringLiteral("ID"), id);
    buffer.set(QStringLiteral("NAME"), QStringLiteral("ROW %1").arg(id));
  }
  // The failure must come out as an exception: counting it as one more refusal would send rows 4
  // and 5 to a dead attachment.
  EXPECT_THROW(buffer.applyUpdates(), DatabaseError);
  // Rows 1 and 2 were written (and went with the attachment); 3 to 5 were not.
  EXPECT_EQ(buffer.pendingCount(), 3u);

  // Dropped through the helper's attachment, which is still alive; otherwise row 3 would cut the
  // connection off again on the second try.
  database().exec(QStringLiteral("DROP TRIGGER T_ROWS_CUT"));
  // Lets go of the attachment the engine shut down, so the same Connection object can begin again.
  // The buffer goes on using that object and still holds rows 3 to 5.
  connection.detach();
  connection.startTransaction();
  EXPECT_EQ(buffer.applyUpdates(), 0);
  EXPECT_EQ(buffer.pendingCount(), 0u);
  connection.commit();
  EXPECT_EQ(database().rows(QStringLiteral("SELECT ID, NAME FROM T_ROWS ORDER BY ID")),
            (std::vector<QStringList>{{"3", "ROW 3"}, {"4", "ROW 4"}, {"5", "ROW 5"}}));
}

// ---------------------------------------------------------------------------
// Attachment and the catalogue

TEST_F(DatabaseLayer, AttachmentFailuresAreClear) {
  // Settings that name no database are refused by the constructor itself. A path to a file that
  // does not exist passes it, and fails only when the connection is first used.
  EXPECT_THROW(Connection(db::ConnectionSettings{}), DatabaseError);
  db::ConnectionSettings missing = database().settings();
  missing.database = database().folder() + QStringLiteral("/missing.fdb");
  Connection connection(missing);
  EXPECT_FALSE(connection.attached());
  try {
    connection.execute(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    FAIL() << "attached to a missing file";
  } catch (const DatabaseError& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot open the database %1: ").arg(missing.database)))
        << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(QStringLiteral("No such file"))) << e.message().toStdString();
    // The hint about another program belongs to a file that is held open, and would mislead when
    // the file is simply not there.
    EXPECT_FALSE(e.message().contains(QStringLiteral("Another program"))) << e.message().toStdString();
  }
}

TEST_F(DatabaseLayer, ADatabaseHeldByAnotherProgramSaysSo) {
  // The embedded engine lets one process at a time open a file; Firebird's
  // own isql is the other program here.
  const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
  if (isql.isEmpty()) GTEST_SKIP() << "isql-fb (firebird3.0-utils) is not installed";
  database().detach();  // the helper's own attachment would keep isql out
  QProcess holder;
  holder.start(isql, {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("ZETUSR"), database().path()});
  ASSERT_TRUE(holder.waitForStarted());
  // A started process does not yet prove that the database is open. The answer to this query does,
  // so the test waits for the word before it tries to attach.
  holder.write("SELECT 'HOLDING' FROM RDB$DATABASE;\n");
  // Output may arrive in pieces, so it is gathered until the word is complete. The wait gives up
  // after 20 seconds of silence, and the assertion then shows what isql wrote to its error output.
  QByteArray seen;
  while (!seen.contains("HOLDING") && holder.waitForReadyRead(20000)) seen += holder.readAllStandardOutput();
  ASSERT_TRUE(seen.contains("HOLDING")) << holder.readAllStandardError().toStdString();

  Connection connection(database().settings());
  try {
    connection.attach();
    ADD_FAILURE() << "opened a database another process holds";
  } catch (const DatabaseError& e) {
    // The message gives the absolute path, whatever form the settings have, so the expected text
    // is built from the absolute path too.
    const QString path = QFileInfo(database().path()).absoluteFilePath();
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot open the database %1: ").arg(path)))
        << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(QStringLiteral("Database already opened with engine instance")))
        << e.message().toStdString();
    EXPECT_TRUE(e.message().endsWith(
        QStringLiteral(". Another program (the window or another run of conversor) may hold it open.")))
        << e.message().toStdString();
    EXPECT_FALSE(e.message().contains(u'\n')) << e.message().toStdString();
  }
  // The end of its input makes isql quit. Waiting for the process to finish matters, as the file
  // is released only when it is gone.
  holder.closeWriteChannel();
  ASSERT_TRUE(holder.waitForFinished(20000));
  connection.attach();  // let go, it opens
  EXPECT_TRUE(connection.attached());
}

TEST(SharedTransactionDescriptor, IsFixedAndCannotBeWritten) {
  // Checked at compile time. The reference is removed first because is_const is false for any
  // reference type, even one to a const object.
  static_assert(std::is_const_v<std::remove_reference_t<decltype(db::sharedTransactionDescriptor())>>);
  const db::TransactionDescriptor& descriptor = db::sharedTransactionDescriptor();
  EXPECT_EQ(descriptor.TransactionID, 1u);
  EXPECT_EQ(descriptor.GlobalID, 0u);
  EXPECT_EQ(descriptor.IsolationLevel, db::TransactionIsolation::xilREADCOMMITTED);
  EXPECT_EQ(descriptor.CustomIsolation, 0u);
}

TEST_F(DatabaseLayer, ARelativePathIsAFileOfTheCurrentFolder) {
  // The current folder belongs to the whole process, so it is saved here and restored below before
  // the last check, or later tests would run in the wrong place.
  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(database().folder()));
  Connection connection(db::ConnectionSettings{QStringLiteral("ZETRADADOS.FDB")});
  // Asking for a statement makes the connection open the file, and this has to happen while the
  // folder is still changed.
  EXPECT_EQ(connection.statement(QStringLiteral("SELECT COUNT(*) AS N FROM RDB$DATABASE")).sql().isEmpty(), false);
  QDir::setCurrent(saved);
  EXPECT_TRUE(connection.attached());
}

TEST_F(DatabaseLayer, TheCatalogueHoldsEveryTableAndGenerator) {
  // System names are stored padded with blanks, hence the TRIM. The flag leaves out the engine's
  // own tables, so the list holds the catalogue's and this suite's T_NUMBERS.
  const auto tables = database().rows(QStringLiteral(
      "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1"));
  QStringList names;
  for (const auto& row : tables) names << row.front();
  EXPECT_EQ(names.join(u' '),
            QStringLiteral("CADCONTATOS CLIENTES FI_DIVIDA FI_DVAT_CERTIDAO FI_DVAT_PARCELAS_CERT FI_DVAT_PROCESSO "
                           "FI_DVAT_PROCESSO_ALTERACOES FI_DVAT_REL_CERT_PROC FI_DVAT_SITUACAO FI_ITENS "
                           "FI_ITENSRECEITAS FI_PARCELA FI_RECEITAS GR_CONTRIBUINTES GR_INDICEDESDO GR_RECEITA "
                           "IP_CAD_AREA IP_CAD_AREAS IP_CAD_IPTU IP_HIS_ALTERACOES IP_REL_AREAS IP_SECAO LI_CNAE "
                           "LI_CNAE_ATIVDESDO LI_MOBIL PT_CADPAT PT_MOVBEM T_NUMBERS"));
  EXPECT_EQ(database().value(QStringLiteral("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE")),
            QStringLiteral("WIN1252"));
  Connection& connection = database().connection();
  for (const char* generator : {"GEN_AREAS", "GEN_IP_REL_AREAS", "GEN_IP_HISALTERACOES",
                                "GEN_FI_DVAT_PROCESSO_ALTERACOES", "gen_pt_movbem_id"}) {
    // A generator's name is an identifier and cannot be a parameter, so it is written into the
    // SQL. Asking for a step of 1 advances the generator, so even an unused one gives a value
    // above 0.
    db::Statement& s = connection.statement(
        QStringLiteral("SELECT GEN_ID(%1, 1) AS CODIGO FROM RDB$DATABASE").arg(QString::fromLatin1(generator)));
    s.open();
    EXPECT_GT(s.integer(u"CODIGO"), 0) << generator;
    s.close();
  }
  // The longest codes the routines make fit where they go.
  connection.execute(QStringLiteral("INSERT INTO IP_CAD_IPTU (COD_EMP_IPT, COD_IPT) VALUES (1, ?)"),
                     {QStringLiteral("0000.0000.123")});
  // The number of rows changed is not checked: the point is that the engine accepts a code of this
  // length for the column it is compared with.
  connection.execute(QStringLiteral("UPDATE IP_CAD_AREA SET BASE = ? WHERE COD_EMP_ARE = 1 AND TP_ARE = 'T' "
                                    "AND COD_IPT_ARE = ?"),
                     {QStringLiteral("1"), QStringLiteral("0000.0000.123")});
}

TEST(Catalogue, RefusesAnExistingFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("existing.fdb"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a database");
  // Closed so that the bytes are on disk before the call, and the later comparison reads a
  // finished file.
  file.close();
  try {
    db::createCatalogueDatabase(path);
    FAIL() << "an existing file was overwritten";
  } catch (const DatabaseError& e) {
    EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
  }
  // An error alone would not show that the file was spared, since it could have been emptied
  // before the refusal; its content is read back and compared.
  QFile check(path);
  ASSERT_TRUE(check.open(QIODevice::ReadOnly));
  EXPECT_EQ(check.readAll(), QByteArray("not a database"));
}

}  // namespace
