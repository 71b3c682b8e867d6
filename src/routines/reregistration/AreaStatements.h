#pragma once

// What the two re-registration families share: the statements on a
// property's built areas and total, the new area with its characteristic
// rows, and the reading of a measured area from the survey workbook.

#include <QHash>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "db/Reads.h"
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

// A property's built areas and total read in one row: the count of its
// built areas (QTD), the largest (Medida_are), its total (TOTAREAS_EDIF_IPT)
// and, with `chosenArea`, the built area of lowest zone, then lowest code
// (COD_ARE). Every parameter is the property code; `condition` is appended
// to the conditions on the areas.
QString builtAreaFacts(QStringView condition = {}, bool chosenArea = false);
// builtAreaFacts for the properties of a window's rows at once: a
// selectable block whose inputs are `slots` property codes (the unused ones
// null) and which returns, for each code given in turn, the same row.
QString builtAreaFactsWindow(int slots, QStringView condition = {}, bool chosenArea = false);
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
// The inputs of a new area's block, each typed as the column its value
// meets: AREA_PROPERTY, MEASURED, AUTHORIZED, RELATION_PROPERTY (with
// `relationProperty`), TOTAL, PROPERTY. The block declares the variable
// AREA (kNewAreaVariable) that the area's insert returns into.
QString newAreaInputs(bool relationProperty = false);
inline constexpr QStringView kNewAreaVariable = u"DECLARE AREA TYPE OF COLUMN IP_CAD_AREAS.COD_ARE;\n";
// A new area's characteristic rows, in the order given, for the body of a
// caller's EXECUTE BLOCK: each draws its own code and names the area by the
// block's variable AREA, which the area's insert returned into (reading the
// generator back would pick up an area another connection inserted).
QString characteristicInserts(std::span<const Characteristic> characteristics, QStringView login);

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

// What a row reads of its property at once (sql::builtAreaFacts): through a
// server one round trip, where the reads one by one took two each.
struct BuiltAreaFacts {
  std::int64_t count = 0;
  Currency largest;
  Currency total;
  std::int64_t chosenArea = 0;
};
BuiltAreaFacts readBuiltAreaFacts(db::Connection& db, const QString& factsSql, const QString& code);

// Statements on either side of a change history, sent as one block: the
// inputs and parameters of `before`, then the history's, then `after`'s;
// `variables` declares the block's own ("DECLARE AREA ...;\n").
struct BlockStatements {
  QString inputs;      // "NAME TYPE = ?, ...", or nothing
  QString statements;  // each ending with ";\n"
  db::Params params;
};
void executeAroundHistory(db::Connection& db, const BlockStatements& before, const HistoryBlockPart& history,
                          const BlockStatements& after, QStringView variables = {});

// What a family sends for one row of a window, as a procedure of the
// window's block: an updated area (kind 1) or a new one (kind 2), each with
// its change history where the single statements had it.
struct WindowWrites {
  // The procedure's parameters after KIND ("AREA_PROPERTY TYPE OF COLUMN
  // ..., TOTAL ..."): the same for both kinds.
  QString parameters;
  // Its variables ("DECLARE AREA ...;"), if any.
  QString variables;
  // Kind 1: updatedHead, the history, updatedTail; kind 2: the history,
  // then createdTail (empty for a family that creates no area).
  QString updatedHead, updatedTail, createdTail;
};

// A window of survey rows (RowWindow): the facts of their properties read
// at once, and their writes sent at once.
class AreaWindow {
 public:
  static constexpr int kRows = 16;
  enum Kind : int { Updated = 1, Created = 2 };

  // Reads the facts of the properties of rows first..last (`codeOf` gives
  // the property code of a row's column A; a row whose A is empty reads
  // none) and returns how many rows the window takes: it ends before a row
  // whose property an earlier row of it names, since that row reads what
  // the earlier writes.
  int open(RunScope& run, const QString& factsWindowSql, int first, int last,
           const std::function<QString(const QString& cellA)>& codeOf);
  // What open() read of the property.
  const BuiltAreaFacts& facts(const QString& code) const;
  // A row's writes: its arguments in the order of WindowWrites::parameters,
  // and its history.
  void add(Kind kind, db::Params arguments, const HistoryBlockPart& history);
  // Sends the rows' writes as one block, in the rows' order; nothing when no
  // row of the window writes.
  void send(db::Connection& db, const WindowWrites& writes);

 private:
  QHash<QString, BuiltAreaFacts> facts_;
  std::vector<std::pair<Kind, db::Params>> rows_;
  QString historyInputs_, historyStatements_;
  // The last block sent and the history it was made for: the same from one
  // window to the next.
  QString block_, blockHistoryInputs_, blockHistoryStatements_;
  std::size_t blockParameters_ = 0;
};

}  // namespace conversor::reregistration
