// The taxpayer document audit over a real registry: which taxpayers end up
// tagged "INVALIDO".

#include <gtest/gtest.h>

#include <optional>

#include "support/RecordingFrontEnd.h"
#include "support/TestDatabase.h"

using namespace conversor;
using conversor::test::RecordingFrontEnd;

namespace {

// Fills GR_CONTRIBUINTES with taxpayers, runs the routine VerificaContribuintes over the table and
// checks the tag left in LOGIN_ALT_CNT. SetUp empties the table first, so a test sees only the
// rows it inserts itself. Both tests go through runAudit, which opens a connection for the one run
// and passes no workbook, since the input is the table.
class DocumentAuditTest : public test::DatabaseTest {
 protected:
  void SetUp() override { database().exec(QStringLiteral("DELETE FROM GR_CONTRIBUINTES")); }

  static int runAudit(RecordingFrontEnd& ui) {
    const Routine* audit = findRoutine(u"VerificaContribuintes");
    EXPECT_NE(audit, nullptr);
    db::Connection connection(database().settings());
    const int count = runRoutine(*audit, {}, connection, ui);
    // Checked while the connection is still open, so it sees the state the run itself left behind.
    EXPECT_FALSE(connection.inTransaction());
    return count;
  }
};

TEST_F(DocumentAuditTest, TagsEveryCompanyOneTaxpayerWhoseNumberFailsAndGoesOn) {
  // Cases 01 and 16 hold valid numbers and keep the tag they had, ZQ and INVALIDO: the audit adds
  // its tag but clears none. An empty tagAfter matches null and empty text alike, as QString
  // compares them equal.
  struct Case {
    const char* name;
    int company;
    const char* code;
    std::optional<QString> number;  // nullopt: NULL
    QString tagBefore;
    QString tagAfter;
  } const cases[] = {
      {"punctuated valid individual number", 1, "01", u"123.456.789-09"_qs, u"ZQ"_qs, u"ZQ"_qs},
      {"punctuated valid company number", 1, "02", u"12.345.678/0001-95"_qs, {}, {}},
      {"eleven equal digits", 1, "03", u"11111111111"_qs, {}, u"INVALIDO"_qs},
      {"fourteen equal digits", 1, "04", u"11111111111111"_qs, {}, u"INVALIDO"_qs},
      {"twelve digits", 1, "05", u"123456789012"_qs, {}, u"INVALIDO"_qs},
      {"thirteen digits", 1, "06", u"1234567890123"_qs, {}, u"INVALIDO"_qs},
      {"empty", 1, "07", u""_qs, {}, u"INVALIDO"_qs},
      {"null", 1, "08", std::nullopt, {}, u"INVALIDO"_qs},
      {"letters only", 1, "09", u"ABCDEFGHIJK"_qs, {}, u"INVALIDO"_qs},
      {"wrong individual check digits", 1, "10", u"12345678900"_qs, {}, u"INVALIDO"_qs},
      {"wrong company check digits", 1, "11", u"12345678000190"_qs, {}, u"INVALIDO"_qs},
      // Where the check reads digits: tagged, not the end of the audit.
      {"a sign in front", 1, "12", u"+1234567890"_qs, {}, u"INVALIDO"_qs},
      {"the decimal separator inside", 1, "13", u"12345,67890123"_qs, {}, u"INVALIDO"_qs},
      {"another company's invalid number", 2, "14", u"12"_qs, u"ZQ"_qs, u"ZQ"_qs},
      // Another company's invalid number tags company 1's taxpayer of the
      // same code, valid or not.
      {"company 1, valid, same code", 1, "15", u"52998224725"_qs, {}, u"INVALIDO"_qs},
      {"company 2, invalid, same code", 2, "15", u"1"_qs, {}, {}},
      {"an earlier tag on a corrected number", 1, "16", u"529.982.247-25"_qs, u"INVALIDO"_qs, u"INVALIDO"_qs},
      {"another tag on an invalid number", 1, "17", u"529.982.247-24"_qs, u"ZQ"_qs, u"INVALIDO"_qs},
  };
  // The whole table is filled before the single run, so a number that stopped the audit would
  // leave later taxpayers untagged.
  for (const Case& c : cases) {
    const db::Param number = c.number ? db::Param(*c.number) : db::Param(nullptr);
    // An empty tagBefore is stored as NULL, whereas an empty number stays an empty text, because
    // cases 07 and 08 test the two apart.
    const db::Param tag = c.tagBefore.isEmpty() ? db::Param(nullptr) : db::Param(c.tagBefore);
    database().exec(QStringLiteral("INSERT INTO GR_CONTRIBUINTES (COD_EMP_CNT, COD_CNT, CNPJ_CNT, LOGIN_ALT_CNT) "
                                   "VALUES (?, ?, ?, ?)"),
                    {c.company, QString::fromLatin1(c.code), number, tag});
  }

  RecordingFrontEnd ui;
  // The count is 0 even though taxpayers are tagged, and the audit reports nothing to the front
  // end.
  EXPECT_EQ(runAudit(ui), 0);
  EXPECT_TRUE(ui.messages.isEmpty());
  EXPECT_TRUE(ui.labels.empty());
  EXPECT_TRUE(ui.listLines.isEmpty());

  // Code 15 exists in both companies and only company 1's row gets the tag, so the lookup needs
  // company and code.
  for (const Case& c : cases) {
    EXPECT_EQ(database().value(QStringLiteral("SELECT LOGIN_ALT_CNT FROM GR_CONTRIBUINTES "
                                              "WHERE COD_EMP_CNT = ? AND COD_CNT = ?"),
                               {c.company, QString::fromLatin1(c.code)}),
              c.tagAfter)
        << c.name;
  }
}

TEST_F(DocumentAuditTest, AnEmptyRegistryEndsQuietly) {
  RecordingFrontEnd ui;
  EXPECT_EQ(runAudit(ui), 0);
  EXPECT_TRUE(ui.messages.isEmpty());
  // The audit must not add rows of its own to an empty table.
  EXPECT_EQ(database().value(QStringLiteral("SELECT COUNT(*) FROM GR_CONTRIBUINTES")), u"0"_qs);
}

}  // namespace
