#pragma once

// What the two re-registration families share: the statements on a
// property's built areas and total, the new area with its characteristic
// rows, and the reading of a measured area from the survey workbook.

#include <QString>
#include <QStringView>
#include <optional>
#include <span>

#include "db/BlockPart.h"
#include "history/ChangeHistory.h"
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

// What builtAreaFacts reads besides the count, the largest and the total.
struct FactsAsked {
  // The built area of lowest zone, then lowest code (COD_ARE).
  bool chosenArea = false;
  // Whether the property is registered at all (FOUND, 0 or 1).
  bool propertyFound = false;
  // The key is the property's registration number: the property is the
  // first the lookup by that number gives (COD_IPT, null for none).
  bool byRegistration = false;
  // By registration number, through the key tables, once the run has
  // resolved propertiesByRegistration() for its rows.
  bool resolved = false;
};

// The properties by registration number: no index serves the number, and
// no re-registration changes it.
const db::KeyLookup& propertiesByRegistration();
// A property's built areas and total read in one row: the count of its
// built areas (QTD), the largest (Medida_are), its total (TOTAREAS_EDIF_IPT)
// and what else is asked. Its one input is the key, :CODE (the property
// code, or the registration number); `condition` is appended to the
// conditions on the areas.
QString builtAreaFacts(QStringView condition = {}, FactsAsked asked = {});
// builtAreaFacts for the properties of a window's rows at once: a
// selectable block whose inputs are `slots` property codes (the unused ones
// null) and which returns, for each code given in turn, the same row.
QString builtAreaFactsWindow(int slots, QStringView condition = {}, FactsAsked asked = {});
// For a block with addNewArea's inputs: sets the total (:TOTAL) of the
// property (:PROPERTY) and its login tag.
db::Write setPropertyTotal(QStringView login);
// For a block with addNewArea's inputs and variable: inserts a built area
// of the property (:AREA_PROPERTY) with its measured and authorised area
// (:MEASURED, :AUTHORIZED), its COD_ARE going into :AREA.
db::Write insertBuiltArea(const NewArea& area);
// A new area's characteristic rows, in the order given, for the body of a
// caller's EXECUTE BLOCK: each draws its own code and names the area by the
// block's variable AREA, which the area's insert returned into (reading the
// generator back would pick up an area another connection inserted).
std::vector<db::Write> characteristicInserts(std::span<const Characteristic> characteristics, QStringView login);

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

// A window of survey rows: at most so many, their properties' facts read
// at once and their parts sent as one block.
inline constexpr int kWindowRows = 16;

// What a row reads of its property at once (sql::builtAreaFacts): through a
// server one round trip, where the reads one by one took two each; for a
// window's rows, one for all of them.
struct BuiltAreaFacts {
  std::int64_t count = 0;
  Currency largest;
  Currency total;
  std::int64_t chosenArea = 0;
  bool propertyFound = true;
  QString property;  // found by registration number
};
KeyedRead builtAreaFactsRead(QStringView condition = {}, sql::FactsAsked asked = {});

// A new area's inputs, for sql::insertBuiltArea's values and the total,
// each typed as the column its value meets: AREA_PROPERTY, MEASURED,
// AUTHORIZED, RELATION_PROPERTY (with `relationProperty`, the property's
// code), TOTAL, PROPERTY; and the variable AREA.
void addNewArea(db::BlockPart& part, const QString& property, const db::Param& measured, const db::Param& total,
                bool relationProperty = false);

}  // namespace conversor::reregistration
