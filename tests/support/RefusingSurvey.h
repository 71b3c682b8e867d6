#pragma once

// The survey database of the tests of failing rows: properties 1 to 12,
// odd ones with one built area, even ones without, property 5 with two;
// the database refuses a built area of 666 (exception E_AREA_REFUSED, "area
// refused").

#include <QString>

#include "support/TestDatabase.h"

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

}  // namespace conversor::test
