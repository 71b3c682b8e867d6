#include <gtest/gtest.h>

#include "db/Database.h"
#include "Printing.h"
#include "support/TestDatabase.h"

using namespace conversor;
using conversor::db::Connection;
using conversor::db::DatabaseError;

namespace {

// The catalogue's databases keep WIN1252; the attachment's character set is
// the user's choice (--charset), and the engine transliterates between them.
class AttachmentCharsets : public test::DatabaseTest {
 protected:
  static void SetUpTestSuite() {
    DatabaseTest::SetUpTestSuite();
    database().exec(QStringLiteral(
        "CREATE TABLE T_TEXT (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(10), C CHAR(6), B BLOB SUB_TYPE TEXT)"));
  }

  void SetUp() override { database().exec(QStringLiteral("DELETE FROM T_TEXT")); }

  static db::ConnectionSettings under(const char* charset) {
    db::ConnectionSettings settings = database().settings();
    settings.charset = QString::fromLatin1(charset);
    return settings;
  }

  static const QString kInsert;
  static const QString kSelect;
};

const QString AttachmentCharsets::kInsert = QStringLiteral("INSERT INTO T_TEXT (ID, V, C, B) VALUES (?, ?, ?, ?)");
const QString AttachmentCharsets::kSelect = QStringLiteral("SELECT V, C, B FROM T_TEXT WHERE ID = ?");

TEST_F(AttachmentCharsets, NonAsciiTextRoundTripsInVarcharCharAndBlob) {
  struct Case {
    const char* charset;
    std::vector<const char*> texts;
  };
  const Case cases[] = {
      {"UTF8", {"JOÃO", "AÇÃO", "ñ", "€", "ÇÇÇÇÇÇ"}},
      {"WIN1252", {"JOÃO", "AÇÃO", "ñ", "€", "ÇÇÇÇÇÇ"}},
      {"win1252", {"Ç"}},  // the engine takes the name in any case
      {"ISO8859_1", {"JOÃO", "AÇÃO", "ñ", "ÇÇÇÇÇÇ"}},
      {"UNICODE_FSS", {"AÇÃO", "€", "ÇÇÇÇÇÇ"}},  // a CHAR of three bytes a character
      // Sets whose bytes for these letters differ from WIN1252's.
      {"ISO8859_2", {"ŠŽÇ"}},
      {"WIN1250", {"Š€Ç"}},
      // No transliteration: each field comes in its column's own set.
      {"NONE", {"JOÃO", "€"}},
  };
  int id = 0;
  for (const Case& c : cases) {
    Connection connection(under(c.charset));
    for (const char* utf8 : c.texts) {
      const QString text = QString::fromUtf8(utf8);
      const QString padded = text.leftJustified(6, u' ');
      const std::string where = std::string(c.charset) + " " + utf8;
      connection.execute(kInsert, {++id, text, text, text});

      db::Statement& select = connection.statement(kSelect);
      select.open({id});
      ASSERT_FALSE(select.eof()) << where;
      EXPECT_EQ(select.text(u"V"), text) << where;
      EXPECT_EQ(select.text(u"C"), padded) << where;
      EXPECT_EQ(select.text(u"B"), text) << where;
      select.close();

      // What was stored, as a UTF8 attachment sees it: a write and a read
      // that were wrong the same way would still agree with each other.
      const auto stored = database().rows(kSelect, {id});
      ASSERT_EQ(stored.size(), 1u) << where;
      EXPECT_EQ(stored.front(), (QStringList{text, padded, text})) << where;
    }
    connection.detach();
  }
}

TEST_F(AttachmentCharsets, TextTheAttachmentCannotCarryIsRefusedNotReplaced) {
  struct Case {
    const char* charset;
    const char* text;
  };
  const Case cases[] = {{"ISO8859_1", "€"}, {"WIN1252", "王"}, {"ISO8859_1", "AÇÃO Š"}};
  int id = 0;
  for (const Case& c : cases) {
    Connection connection(under(c.charset));
    for (int column = 1; column <= 3; ++column) {
      db::Params params{++id, nullptr, nullptr, nullptr};
      params[static_cast<std::size_t>(column)] = QString::fromUtf8(c.text);
      EXPECT_THROW(connection.execute(kInsert, params), DatabaseError) << c.charset << " column " << column;
    }
    connection.detach();
  }
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM T_TEXT")), QStringLiteral("0"));

  // A stored character the attachment's set lacks: the engine refuses the
  // read, and the whole of its text says why.
  database().exec(kInsert, {1, QStringLiteral("€"), nullptr, nullptr});
  Connection latin(under("ISO8859_1"));
  try {
    latin.statement(kSelect).open({1});
    FAIL() << "a text the attachment cannot carry was read";
  } catch (const DatabaseError& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("Cannot transliterate"))) << e.message().toStdString();
    EXPECT_FALSE(e.message().contains(u'\n')) << e.message().toStdString();
  }
}

// Text blobs of several sets, written through the placeholder the
// connection gives for each: the text arrives exact under every attachment
// set, and what the column's set cannot hold is refused.
class BlobTexts : public test::DatabaseTest {
 protected:
  static void SetUpTestSuite() {
    DatabaseTest::SetUpTestSuite();
    database().exec(QStringLiteral(
        "CREATE TABLE T_NOTES (ID INTEGER NOT NULL PRIMARY KEY, W BLOB SUB_TYPE TEXT, "
        "U BLOB SUB_TYPE TEXT CHARACTER SET UTF8, L BLOB SUB_TYPE TEXT CHARACTER SET ISO8859_2, "
        "N BLOB SUB_TYPE TEXT CHARACTER SET NONE, F BLOB SUB_TYPE TEXT CHARACTER SET UNICODE_FSS, "
        "V VARCHAR(20), O BLOB SUB_TYPE 0)"));
  }
  void SetUp() override { database().exec(QStringLiteral("DELETE FROM T_NOTES")); }

  static QString insertInto(Connection& connection, const QString& column, const QString& text) {
    return QStringLiteral("INSERT INTO T_NOTES (ID, %1) VALUES (?, %2)")
        .arg(column, connection.blobTextPlaceholder(QStringLiteral("T_NOTES"), column, text));
  }
};

TEST_F(BlobTexts, OnlyABlobOfAnotherSetThanUtf8IsCast) {
  Connection connection(database().settings());
  const QString note = u"Usuário que Alterou"_qs;
  const struct {
    const char* column;
    const char* placeholder;
  } cases[] = {
      // A UTF8 parameter carries 8,191 characters.
      {"W", "CAST(? AS VARCHAR(8191) CHARACTER SET WIN1252)"},  // the database's own set
      {"L", "CAST(? AS VARCHAR(8191) CHARACTER SET ISO8859_2)"},
      {"F", "CAST(? AS VARCHAR(8191) CHARACTER SET UNICODE_FSS)"},
      {"U", "?"},  // the set a text is sent in, and the attachment's
      {"N", "?"},  // bytes as they come
      {"V", "?"},  // a string column transliterates without a filter
      {"O", "?"},  // not a text
      {"NO_SUCH_COLUMN", "?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(connection.blobTextPlaceholder(QStringLiteral("T_NOTES"), QString::fromLatin1(c.column), note),
              QString::fromLatin1(c.placeholder))
        << c.column;
  }
  EXPECT_EQ(connection.blobTextPlaceholder(QStringLiteral("NO_SUCH_TABLE"), QStringLiteral("W"), note), u"?"_qs);
  // A longer text than the cast carries goes as it is.
  EXPECT_EQ(connection.blobTextPlaceholder(QStringLiteral("T_NOTES"), QStringLiteral("W"), QString(8192, u'é')), u"?"_qs);
  connection.detach();

  // Under a single-byte attachment set a parameter carries more, and a
  // UTF8 blob is cast as well.
  db::ConnectionSettings latin = database().settings();
  latin.charset = QStringLiteral("WIN1252");
  Connection other(latin);
  EXPECT_EQ(other.blobTextPlaceholder(QStringLiteral("T_NOTES"), QStringLiteral("W"), note),
            u"CAST(? AS VARCHAR(32764) CHARACTER SET WIN1252)"_qs);
  EXPECT_EQ(other.blobTextPlaceholder(QStringLiteral("T_NOTES"), QStringLiteral("U"), note),
            u"CAST(? AS VARCHAR(8191) CHARACTER SET UTF8)"_qs);
  other.detach();
}

TEST_F(BlobTexts, NotesRoundTripExactUnderEveryAttachmentSet) {
  const QString note = u"Campo Alterado = ÁREA AUTORIZADA\rValor Antigo = 1234,5\rUsuário que Alterou = RECADASTRA\r"
                       u"Data da Alteração = 16.12.2025 10:11:12 — Ção € ñ"_qs;
  const QString central = u"Šal Žurek Ç"_qs;  // letters ISO8859_2 holds at other bytes than WIN1252
  const struct {
    const char* column;
    QString text;
  } columns[] = {{"W", note}, {"U", note + u" 王"_qs}, {"L", central}, {"F", note}, {"W", QString(16000, u'é')}};
  int id = 0;
  for (const char* charset : {"UTF8", "WIN1252", "NONE"}) {
    db::ConnectionSettings settings = database().settings();
    settings.charset = QString::fromLatin1(charset);
    Connection connection(settings);
    for (const auto& c : columns) {
      const QString column = QString::fromLatin1(c.column);
      if (std::string(charset) == "WIN1252" && c.text.contains(u'王')) continue;  // the attachment cannot carry it
      const std::string where = std::string(charset) + " into " + c.column;
      connection.execute(insertInto(connection, column, c.text), {++id, c.text});
      // Read as a UTF8 attachment sees it: a write and a read wrong the same
      // way would still agree with each other.
      EXPECT_EQ(database().value(QStringLiteral("SELECT %1 FROM T_NOTES WHERE ID = ?").arg(column), {id}), c.text)
          << where;
    }
    connection.detach();
  }
}

TEST_F(BlobTexts, ACharacterTheColumnsSetCannotHoldIsRefused) {
  Connection connection(database().settings());
  const struct {
    const char* column;
    const char* text;
  } cases[] = {{"W", "AÇÃO 王"}, {"W", "Ő"}, {"L", "€"}};
  int id = 0;
  for (const auto& c : cases) {
    try {
      const QString text = QString::fromUtf8(c.text);
      connection.execute(insertInto(connection, QString::fromLatin1(c.column), text), {++id, text});
      ADD_FAILURE() << c.text << " was stored in " << c.column;
    } catch (const DatabaseError& e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("Cannot transliterate"))) << e.message().toStdString();
    }
  }
  connection.detach();
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM T_NOTES")), u"0"_qs);
}

TEST_F(AttachmentCharsets, ASetWithNoDecoderIsNamed) {
  database().exec(QStringLiteral("CREATE TABLE T_NEXT (N VARCHAR(5) CHARACTER SET NEXT)"));
  database().exec(QStringLiteral("INSERT INTO T_NEXT VALUES ('A')"));
  Connection connection(under("NONE"));
  db::Statement& select = connection.statement(QStringLiteral("SELECT N FROM T_NEXT"));
  select.open();
  try {
    select.text(u"N");
    ADD_FAILURE() << "a text of a set with no decoder was read";
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Texts in the character set NEXT cannot be read"));
  }
  select.close();
}

TEST_F(AttachmentCharsets, TheEnginesTextQuotesValuesInTheAttachmentsCharset) {
  for (const char* charset : {"UTF8", "WIN1252", "ISO8859_1"}) {
    database().exec(QStringLiteral("DELETE FROM T_TEXT"));
    Connection connection(under(charset));
    const QString insert = QStringLiteral("INSERT INTO T_TEXT (ID) VALUES (1)");
    connection.execute(insert);
    try {
      // The key's value is quoted back in the engine's text.
      connection.execute(QStringLiteral("UPDATE T_TEXT SET V = ? WHERE ID = CAST(? AS INTEGER)"),
                         {QStringLiteral("AÇÃO"), QStringLiteral("AÇÃO")});
      ADD_FAILURE() << charset << ": a text was taken as a number";
    } catch (const DatabaseError& e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("AÇÃO"))) << charset << ": " << e.message().toStdString();
    }
    connection.detach();
  }
}

}  // namespace
