#pragma once

// What the re-registration tests share: a database cleared of areas,
// properties and history before each test, rows seeded by short helpers,
// and a run of a routine through the run frame on a real workbook.

#include <gtest/gtest.h>

#include <QStringList>
#include <map>

#include "routines/Routine.h"
#include "support/TestDatabase.h"
#include "support/Workbooks.h"

namespace conversor::test::reregistration {

// Keeps the key shown for each row and the closing messages.
class KeyRecorder : public FrontEnd {
 public:
  void setLabel(Label label, const QString& text) override {
    if (label == Label::Label1) row = text.toInt();
    if (label == Label::Label5) keys[row] = text;
  }
  void addListLine(const QString&) override {}
  int listLineCount() const override { return 0; }
  void showMessage(const QString& text) override { messages << text; }

  int row = 0;
  std::map<int, QString> keys;
  QStringList messages;
};

struct RunOutcome {
  int count = -1;
  QString error;  // the run's error text, empty when it ended normally
  int errorRow = 0;
  KeyRecorder ui;
};

class ReregistrationTest : public DatabaseTest {
 protected:
  static void SetUpTestSuite() {
    DatabaseTest::SetUpTestSuite();
    // Areas seeded with small codes never meet the codes the routines draw.
    database().value(QStringLiteral("select gen_id(GEN_AREAS, 100000) from RDB$DATABASE"));
  }

  void SetUp() override {
    for (const char* table : {"IP_REL_AREAS", "IP_CAD_AREAS", "IP_CAD_IPTU", "IP_HIS_ALTERACOES"})
      database().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1StringView(table)));
  }

  static void seed(const QStringList& statements) {
    for (const QString& sql : statements) database().exec(sql);
  }

  // Runs the routine through the run frame on a workbook of `cells`, on a
  // connection of its own.
  static RunOutcome run(const QString& routineName, const std::vector<FixtureCell>& cells,
                        const RunOptions& options = {}) {
    const QString path = database().folder() + QStringLiteral("/survey.xls");
    writeWorkbook(path, cells);
    const Routine* routine = findRoutine(routineName);
    RunOutcome outcome;
    if (routine == nullptr) {
      ADD_FAILURE() << "no routine " << routineName.toStdString();
      return outcome;
    }
    db::Connection connection(database().settings());
    try {
      outcome.count = runRoutine(*routine, path, connection, outcome.ui, options);
    } catch (const RunError& e) {
      outcome.error = e.message();
      outcome.errorRow = e.row();
    }
    EXPECT_FALSE(connection.inTransaction()) << "a run leaves no transaction open";
    connection.detach();
    return outcome;
  }

  // Every row of a select: fields joined by "|", rows by "; ".
  static QString table(const QString& sql) {
    QStringList lines;
    for (const QStringList& row : database().rows(sql)) lines << row.join(u'|');
    return lines.join(QStringLiteral("; "));
  }
};

// A survey workbook: property numbers down column A (0 leaves the row
// empty), and in `column` an area of 50.25 plus the row's number.
inline std::vector<FixtureCell> surveyCells(std::initializer_list<int> properties, QStringView column) {
  std::vector<FixtureCell> cells;
  int row = 2;
  for (int p : properties) {
    if (p != 0) {
      cells.push_back({QStringLiteral("A%1").arg(row), double(p)});
      cells.push_back({QStringLiteral("%1%2").arg(column).arg(row), 50.25 + row});
    }
    ++row;
  }
  return cells;
}

// Seeding shorthands.
inline QString property(const QString& code, const QString& total = QStringLiteral("null"),
                        const QString& registration = QStringLiteral("null")) {
  return QStringLiteral("insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT, TOTAREAS_EDIF_IPT, MATRIC_IPT) "
                        "values (1, '%1', %2, %3)")
      .arg(code, total, registration == u"null" ? registration : u'\'' + registration + u'\'');
}
inline QString area(int areaCode, const QString& code, const QString& kind, const QString& measure,
                    const QString& zone = QStringLiteral("00001")) {
  return QStringLiteral("insert into IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, COD_ZNA_ARE, "
                        "MEDIDA_ARE, AUTAREAE_ARE, ARETER_ARE) values (1, %1, '%2', '%3', '%4', %5, %5, %5)")
      .arg(QString::number(areaCode), kind, code, zone, measure);
}
inline QString characteristic(int areaCode, const QString& kind, const QString& crt, const QString& dcr,
                              const QString& code = QStringLiteral("null")) {
  return QStringLiteral("insert into IP_REL_AREAS (COD_EMP_REL, COD_REL, COD_ARE_REL, TP_ARE_REL, COD_CRT_REL, "
                        "COD_DCR_REL, COD_IPT_REL) values (1, gen_id(GEN_IP_REL_AREAS, 1), %1, '%2', '%3', '%4', %5)")
      .arg(QString::number(areaCode), kind, crt, dcr, code == u"null" ? code : u'\'' + code + u'\'');
}

// Check queries on one property.
inline QString builtAreas(const QString& code) {
  return QStringLiteral("select COD_ZNA_ARE, MEDIDA_ARE, AUTAREAE_ARE, LOGIN_ALT_ARE from IP_CAD_AREAS "
                        "where TP_ARE = 'E' and COD_IPT_ARE = '%1' order by COD_ARE")
      .arg(code);
}
inline QString newArea(const QString& code) {
  return QStringLiteral("select COD_ZNA_ARE, TP_ZNA_ARE, DESCRI_ARE, DTA_CONSTRU_ARE, DTA_INC_ARE, MEDIDA_ARE, "
                        "AUTAREAE_ARE, NAUTAREAE_ARE, LOGIN_INC_ARE from IP_CAD_AREAS "
                        "where TP_ARE = 'E' and COD_IPT_ARE = '%1'")
      .arg(code);
}
inline QString totalOf(const QString& code) {
  return QStringLiteral("select TOTAREAS_EDIF_IPT, LOGIN_ALT_IPT from IP_CAD_IPTU where COD_IPT = '%1'").arg(code);
}
// The characteristic rows of the property's built areas, "code/value".
inline QString characteristicsOf(const QString& code) {
  return QStringLiteral("select r.COD_CRT_REL || '/' || r.COD_DCR_REL from IP_REL_AREAS r join IP_CAD_AREAS a "
                        "on a.COD_ARE = r.COD_ARE_REL and a.TP_ARE = 'E' where a.COD_IPT_ARE = '%1' "
                        "order by r.COD_REL")
      .arg(code);
}
inline QString history() {
  return QStringLiteral("select COD_IPT_IHA, VALOR_ANT_IHA, VALOR_AUT_IHA, LOGIN_ALT_IHA, CAMPO_IHA "
                        "from IP_HIS_ALTERACOES order by COD_IHA");
}

}  // namespace conversor::test::reregistration
