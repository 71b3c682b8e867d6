#pragma once

// What the two re-registration families share: the statements on a
// property's built areas and total, the new area with its characteristic
// rows, and the reading of a measured area from the survey workbook.

#include <QString>
#include <QStringView>
#include <span>

#include "db/Reads.h"
#include "routines/Routine.h"

namespace conversor::reregistration {

// One characteristic row of a new area: characteristic code, chosen value
// and quantity, written quoted into the statement.
struct Characteristic {
  QStringView code;
  QStringView value;
  QStringView quantity = u"0";
};

// The fixed values of a new built area.
struct NewArea {
  QStringView zone;
  QStringView description;
  QStringView constructionDate;  // day.month.year
  QStringView inclusionDate;
  QStringView login;
};

namespace sql {

// A property's built areas and total read in one row: the count of its
// built areas (QTD), the largest (Medida_are), its total (TOTAREAS_EDIF_IPT)
// and, with `chosenArea`, the built area of lowest zone, then lowest code
// (COD_ARE). Every parameter is the property code; `condition` is appended
// to the conditions on the areas.
QString builtAreaFacts(QStringView condition = {}, bool chosenArea = false);
// Sets the total (first parameter) and the property's login tag. Within an
// EXECUTE BLOCK, `total` and `property` name the block's inputs in place of
// the parameters.
QString setPropertyTotal(QStringView login, QStringView total = u"?", QStringView property = u"?");
// Where a new area's values come from: parameters, or within an EXECUTE
// BLOCK the inputs named here, with the new COD_ARE going into the variable
// `into`.
struct BuiltAreaValues {
  QStringView property = u"?";
  QStringView measured = u"?";
  QStringView authorized = u"?";
  QStringView into;
};
// Inserts a built area of the property (first parameter) with its measured
// and authorised area (second and third) and returns its COD_ARE.
QString insertBuiltArea(const NewArea& area, const BuiltAreaValues& values = {});
// The inserts of insertCharacteristicsAtOnce for the body of a caller's
// EXECUTE BLOCK: each names the area by the block's variable AREA.
QString characteristicInserts(std::span<const Characteristic> characteristics, QStringView login);
// One characteristic row of the area whose code is the one parameter.
QString insertCharacteristic(const Characteristic& characteristic, QStringView login);
// Every characteristic row of a new area, in the order given, as one
// statement whose one parameter is the area's code: the same inserts, each
// drawing its own code, sent to the engine at once (a server answers one
// round trip, not one for each row). Empty for no rows.
QString insertCharacteristicsAtOnce(std::span<const Characteristic> characteristics, QStringView login);

}  // namespace sql

// A measured area: the exact value for the arithmetic and the history, and
// the value as the member writes it into the area and the total.
struct Measured {
  Currency value;
  db::Param written;
};

enum class Written : std::uint8_t {
  // The cell's text with its commas turned into points; the engine converts
  // it to the column's type, so every decimal written reaches the column.
  AsWritten,
  // The exact currency number.
  AsCurrency,
};

// Reads and converts the measured area of `column` (RunScope::currencyCell).
Measured readMeasured(RunScope& run, QStringView column, Written written);

// Inserts the new area, then its characteristic rows in the given order;
// returns the new area's code. The rows name the area by the code that the
// insert returned: reading the generator back would pick up an area that
// another connection inserted meanwhile.
std::int64_t insertNewArea(db::Connection& db, const QString& insertSql, const QString& code,
                           const Measured& measured);
void insertCharacteristics(db::Connection& db, std::span<const QString> statements, std::int64_t area);

// What a row reads of its property at once (sql::builtAreaFacts): through a
// server one round trip, where the reads one by one took two each.
struct BuiltAreaFacts {
  std::int64_t count = 0;
  Currency largest;
  Currency total;
  std::int64_t chosenArea = 0;
};
BuiltAreaFacts readBuiltAreaFacts(db::Connection& db, const QString& factsSql, const QString& code);

}  // namespace conversor::reregistration
