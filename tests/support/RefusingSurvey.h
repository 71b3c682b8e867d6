#pragma once

// The survey database of the tests of failing rows: properties 1 to 12,
// odd ones with one built area, even ones without, property 5 with two;
// the database refuses a built area of 666 (exception E_AREA_REFUSED, "area
// refused").

#include <QString>
#include <map>
#include <vector>

#include "support/TestDatabase.h"
#include "support/Workbooks.h"

namespace conversor::test {

inline void seedRefusingSurvey(TestDatabase& database) {
  database.exec(QStringLiteral("create exception E_AREA_REFUSED 'area refused'"));
  database.exec(QStringLiteral("create trigger T_REFUSE_AREA for IP_CAD_AREAS before insert or update as begin "
                               "if (new.MEDIDA_ARE = 666) then exception E_AREA_REFUSED; end"));
  int areaCode = 900001;  // far from the codes the routine draws
  for (int p = 1; p <= 12; ++p) {
    const QString code = QStringLiteral("%1").arg(p, 9, 10, QLatin1Char('0'));
    database.exec(QStringLiteral("insert into IP_CAD_IPTU (COD_EMP_IPT, COD_IPT) values (1, ?)"), {code});
    for (int a = 0; a < (p == 5 ? 2 : p % 2); ++a)
      database.exec(QStringLiteral("insert into IP_CAD_AREAS (COD_EMP_ARE, COD_ARE, TP_ARE, COD_IPT_ARE, "
                                   "COD_ZNA_ARE, MEDIDA_ARE, AUTAREAE_ARE) values (1, ?, 'E', ?, '00001', 100, 100)"),
                    {areaCode++, code});
  }
}

// Its workbook at `path`: a row for each of the twelve properties, headed;
// rows 4 and 10 are no numbers and the database refuses the area of rows 8
// and 13.
inline QString writeRefusingSurveyWorkbook(const QString& path) {
  const std::map<int, QString> bad = {{4, QStringLiteral("abc")}, {8, QStringLiteral("666")},
                                      {10, QStringLiteral("x9")}, {13, QStringLiteral("666")}};
  std::vector<FixtureCell> cells = {{QStringLiteral("A1"), QStringLiteral("INSCRICAO")},
                                    {QStringLiteral("B1"), QStringLiteral("AREA")}};
  for (int row = 2; row <= 13; ++row) {
    cells.push_back({QStringLiteral("A%1").arg(row), double(row - 1)});
    cells.push_back({QStringLiteral("B%1").arg(row), bad.contains(row) ? bad.at(row) : QStringLiteral("%1,5").arg(row)});
  }
  writeWorkbook(path, cells);
  return path;
}

}  // namespace conversor::test
