/*
 * Builds the SQL that reads a property's built areas and the writes that add an area or set the
 * property's total. The same facts query serves a single key and a window of keys, and both
 * results are decoded into BuiltAreaFacts. The writes name their inputs (:AREA_PROPERTY,
 * :MEASURED, :TOTAL and others) without giving them values; addNewArea declares those a new area
 * needs, and the caller then adds the writes to the same block.
 */
#include "routines/reregistration/AreaStatements.h"


#include "db/KeyTable.h"
#include "util/UnitFuncoes.h"

namespace conversor::reregistration {

namespace sql {

// Adding 0 to the company column keeps the engine from using an index on it, without changing
// which rows match. The object is static because the reads keep a pointer to it.
const db::KeyLookup& propertiesByRegistration() {
  static const db::KeyLookup lookup{.id = 1,
                                    .table = QStringLiteral("IP_CAD_IPTU"),
                                    .column = QStringLiteral("MATRIC_IPT"),
                                    .condition = QStringLiteral("COD_EMP_IPT + 0 = 1")};
  return lookup;
}

namespace {
// The shared tail makes the count, the largest area and the chosen area range over the same rows.
// A condition is appended straight after it, so it must be empty or begin with " and".
QString builtAreasOf(QStringView code) {
  return QStringLiteral(" from IP_CAD_AREAS where COD_EMP_ARE = 1 and TP_ARE = 'E' and COD_IPT_ARE = %1").arg(code);
}
}  // namespace

// Each fact is a subquery of its own over the one-row table RDB$DATABASE, so a property without
// areas still gives a row, with count 0 and a null maximum.
QString builtAreaFacts(QStringView condition, FactsAsked asked) {
  // Found by registration number, the property is the first the lookup
  // gives (P.COD_IPT), or none (null).
  const QStringView code = asked.byRegistration ? QStringView(u"P.COD_IPT") : QStringView(u":CODE");
  QString facts = asked.byRegistration ? QStringLiteral("select P.COD_IPT as COD_IPT, ") : QStringLiteral("select ");
  facts += QStringLiteral("(select COUNT(*)") + builtAreasOf(code) + condition.toString() +
           QStringLiteral(") as QTD, (select MAX(MEDIDA_ARE)") + builtAreasOf(code) + condition.toString() +
           QStringLiteral(") as Medida_are, (select MAX(TOTAREAS_EDIF_IPT) from IP_CAD_IPTU where "
                          "COD_EMP_IPT = 1 and COD_IPT = %1) as TOTAREAS_EDIF_IPT")
               .arg(code);
  // Lowest zone first, then lowest code, whatever the size of the area; null when there is no
  // area.
  if (asked.chosenArea) {
    facts += QStringLiteral(", (select first 1 COD_ARE") + builtAreasOf(code) + condition.toString() +
             QStringLiteral(" order by COD_ZNA_ARE, COD_ARE) as COD_ARE");
  }
  if (asked.propertyFound) {
    facts += QStringLiteral(", (select count(*) from IP_CAD_IPTU where COD_EMP_IPT = 1 and COD_IPT = %1) as FOUND")
                 .arg(code);
  }
  // The left join on 1 = 1 keeps the row when no property has the registration number. P.COD_IPT
  // is then null, matches nothing in the subqueries, and the count is 0.
  if (asked.byRegistration && asked.resolved) {
    return facts + QStringLiteral(" from RDB$DATABASE left join ") +
           db::firstRecordOf(propertiesByRegistration(), u":CODE", QStringLiteral("T.COD_IPT"), QStringLiteral("P")) +
           QStringLiteral(" on 1 = 1");
  }
  if (asked.byRegistration) {
    return facts + QStringLiteral(" from RDB$DATABASE left join (select first 1 COD_IPT from IP_CAD_IPTU where "
                                  "COD_EMP_IPT = 1 and MATRIC_IPT = :CODE) P on 1 = 1");
  }
  return facts + QStringLiteral(" from RDB$DATABASE");
}

// One block reads up to `slots` keys in a single round trip. With 2 slots it takes C1 and C2 and
// calls FACTS for each that is not null, so a partly filled window leaves the rest null. Rows come
// in slot order and carry no slot number.
QString builtAreaFactsWindow(int slots, QStringView condition, FactsAsked asked) {
  QString returns = QStringLiteral(
      "QTD BIGINT, MEDIDA_ARE TYPE OF COLUMN IP_CAD_AREAS.MEDIDA_ARE, "
      "TOTAREAS_EDIF_IPT TYPE OF COLUMN IP_CAD_IPTU.TOTAREAS_EDIF_IPT");
  // Values are assigned by position: this list, the RETURNS list and the select list of
  // builtAreaFacts must keep the same order, which is why COD_IPT is prepended and the optional
  // columns are added in the same sequence.
  QString into = QStringLiteral(":QTD, :MEDIDA_ARE, :TOTAREAS_EDIF_IPT");
  if (asked.byRegistration) {
    returns.prepend(QStringLiteral("COD_IPT TYPE OF COLUMN IP_CAD_IPTU.COD_IPT, "));
    into.prepend(QStringLiteral(":COD_IPT, "));
  }
  if (asked.chosenArea) {
    returns += QStringLiteral(", COD_ARE TYPE OF COLUMN IP_CAD_AREAS.COD_ARE");
    into += QStringLiteral(", :COD_ARE");
  }
  if (asked.propertyFound) {
    returns += QStringLiteral(", FOUND BIGINT");
    into += QStringLiteral(", :FOUND");
  }
  const QString keyType = asked.byRegistration ? QStringLiteral("TYPE OF COLUMN IP_CAD_IPTU.MATRIC_IPT")
                                               : QStringLiteral("TYPE OF COLUMN IP_CAD_AREAS.COD_IPT_ARE");
  QString inputs;
  QString calls;
  for (int slot = 1; slot <= slots; ++slot) {
    if (slot > 1) inputs += QStringLiteral(", ");
    inputs += QStringLiteral("C%1 %2 = ?").arg(slot).arg(keyType);
    calls += QStringLiteral("IF (C%1 IS NOT NULL) THEN BEGIN EXECUTE PROCEDURE FACTS(:C%1) RETURNING_VALUES %2; "
                            "SUSPEND; END\n")
                 .arg(slot)
                 .arg(into);
  }
  // The sub-procedure's parameter is the key's input, CODE: the read runs
  // in it as written.
  return QStringLiteral("EXECUTE BLOCK (%1) RETURNS (%2) AS\n"
                        "DECLARE PROCEDURE FACTS (CODE %3) RETURNS (%2) AS\n"
                        "BEGIN\n%4 into %5;\nEND\nBEGIN\n%6END")
      .arg(inputs, returns, keyType, builtAreaFacts(condition, asked), into, calls);
}

// The login is pasted between quotes as it stands, so it must not contain an apostrophe. The
// caller's block has to supply :TOTAL and :PROPERTY.
db::Write setPropertyTotal(QStringView login) {
  return db::Write::update(QStringLiteral("IP_CAD_IPTU"),
                           {{QStringLiteral("TOTAREAS_EDIF_IPT"), QStringLiteral(":TOTAL")},
                            {QStringLiteral("LOGIN_ALT_IPT"), QStringLiteral("'%1'").arg(login)}},
                           QStringLiteral("COD_EMP_IPT = 1 and COD_IPT = :PROPERTY"));
}

// The generated code is returned into the block variable AREA, which the characteristic rows refer
// to, so this insert must come before them.
db::Write insertBuiltArea(const NewArea& area) {
  const auto text = [](QStringView value) { return QStringLiteral("'%1'").arg(value); };
  return db::Write::insert(QStringLiteral("IP_CAD_AREAS"),
                           {{QStringLiteral("COD_EMP_ARE"), QStringLiteral("1")},
                            {QStringLiteral("COD_ARE"), QStringLiteral("GEN_ID(GEN_AREAS,1)")},
                            {QStringLiteral("TP_ARE"), QStringLiteral("'E'")},
                            {QStringLiteral("COD_IPT_ARE"), QStringLiteral(":AREA_PROPERTY")},
                            {QStringLiteral("COD_ZNA_ARE"), text(area.zone)},
                            {QStringLiteral("TP_ZNA_ARE"), QStringLiteral("'01 - Edificado'")},
                            {QStringLiteral("DESCRI_ARE"), text(area.description)},
                            {QStringLiteral("DTA_CONSTRU_ARE"), text(area.constructionDate)},
                            {QStringLiteral("MEDIDA_ARE"), QStringLiteral(":MEASURED")},
                            {QStringLiteral("AUTAREAE_ARE"), QStringLiteral(":AUTHORIZED")},
                            {QStringLiteral("NAUTAREAE_ARE"), QStringLiteral("0")},
                            {QStringLiteral("LOGIN_INC_ARE"), text(area.login)},
                            {QStringLiteral("DTA_INC_ARE"), text(area.inclusionDate)}})
      .returning(QStringLiteral("COD_ARE"), QStringLiteral(":AREA"));
}

// An empty list gives no insert, and the new area then simply has no characteristic rows.
std::vector<db::Write> characteristicInserts(std::span<const Characteristic> characteristics, QStringView login) {
  std::vector<db::Write> inserts;
  for (const Characteristic& characteristic : characteristics) {
    const auto text = [](QStringView value) { return QStringLiteral("'%1'").arg(value); };
    inserts.push_back(db::Write::insert(QStringLiteral("IP_REL_AREAS"),
                                        {{QStringLiteral("COD_EMP_REL"), QStringLiteral("1")},
                                         {QStringLiteral("COD_REL"), QStringLiteral("GEN_ID(GEN_IP_REL_AREAS,1)")},
                                         {QStringLiteral("COD_ARE_REL"), QStringLiteral(":AREA")},
                                         {QStringLiteral("TP_ARE_REL"), QStringLiteral("'E'")},
                                         {QStringLiteral("COD_CRT_REL"), text(characteristic.code)},
                                         {QStringLiteral("COD_DCR_REL"), text(characteristic.value)},
                                         {QStringLiteral("QTD_REL"), text(characteristic.quantity)},
                                         {QStringLiteral("LOGIN_INC_REL"), text(login)}}));
  }
  return inserts;
}

}  // namespace sql

// The exact value serves arithmetic and the written form goes to the database. Under AsWritten a
// cell "12,5" is sent as the text "12.5" and converted by the engine. The number is read in both
// modes, so a cell that is none fails either way.
Measured readMeasured(RunScope& run, QStringView column, Written written) {
  Measured measured{run.currencyCell(column), nullptr};
  if (written == Written::AsWritten) {
    measured.written = VirgulaParaPonto(run.cell(column));
  } else {
    measured.written = measured.value;
  }
  return measured;
}

namespace {

BuiltAreaFacts factsOf(const db::Statement& facts, sql::FactsAsked asked) {
  // Facts that were not asked for get neutral values: chosen area 0, and the property taken as
  // found. By registration number, a null COD_IPT is what tells that no property was found.
  return {.count = facts.integer(u"QTD"),
          .largest = facts.currency(u"Medida_are"),
          .total = facts.currency(u"TOTAREAS_EDIF_IPT"),
          .chosenArea = asked.chosenArea ? facts.integer(u"COD_ARE") : 0,
          .propertyFound = asked.byRegistration ? !facts.isNull(u"COD_IPT")
                                                : !asked.propertyFound || facts.integer(u"FOUND") > 0,
          .property = asked.byRegistration ? facts.text(u"COD_IPT") : QString()};
}

QString columnType(const char* column) { return QStringLiteral("TYPE OF COLUMN ") + QLatin1StringView(column); }

}  // namespace

KeyedRead builtAreaFactsRead(QStringView condition, sql::FactsAsked asked) {
  std::shared_ptr<const KeyedRead> resolved;
  // A read by registration number carries a second version of itself that goes through the key
  // lookup. That one has `resolved` set, so the recursion stops after one level.
  if (asked.byRegistration && !asked.resolved) {
    sql::FactsAsked through = asked;
    through.resolved = true;
    resolved = std::make_shared<const KeyedRead>(builtAreaFactsRead(condition, through));
  }
  // The window text and `slots` must use the same row count. Members are initialized in the order
  // written, so `through` tests `resolved` before the last line moves it away.
  return {.one = db::NamedStatement(sql::builtAreaFacts(condition, asked)),
          .key = QStringLiteral("CODE"),
          .many = sql::builtAreaFactsWindow(kWindowRows, condition, asked),
          .slots = kWindowRows,
          .decode = [asked](const db::Statement& facts) { return std::any(factsOf(facts, asked)); },
          .leadsTo = asked.byRegistration ? [](const std::any& facts) { return std::any_cast<const BuiltAreaFacts&>(facts).property; }
                                          : std::function<QString(const std::any&)>(),
          .through = resolved ? &sql::propertiesByRegistration() : nullptr,
          .resolved = std::move(resolved)};
}

// Only declares the variable and the inputs; the inserts are added by the caller. The measured
// value enters twice, as measured and as authorized area, and the property under one name for each
// column it meets, typed like that column.
void addNewArea(db::BlockPart& part, const QString& property, const db::Param& measured, const db::Param& total,
                bool relationProperty) {
  part.variable(QStringLiteral("DECLARE AREA TYPE OF COLUMN IP_CAD_AREAS.COD_ARE;"))
      .input(QStringLiteral("AREA_PROPERTY"), columnType("IP_CAD_AREAS.COD_IPT_ARE"), property)
      .input(QStringLiteral("MEASURED"), columnType("IP_CAD_AREAS.MEDIDA_ARE"), measured)
      .input(QStringLiteral("AUTHORIZED"), columnType("IP_CAD_AREAS.AUTAREAE_ARE"), measured);
  // Needed only by a block whose relation rows name the property themselves; characteristicInserts
  // links its rows through :AREA alone.
  if (relationProperty)
    part.input(QStringLiteral("RELATION_PROPERTY"), columnType("IP_REL_AREAS.COD_IPT_REL"), property);
  part.input(QStringLiteral("TOTAL"), columnType("IP_CAD_IPTU.TOTAREAS_EDIF_IPT"), total)
      .input(QStringLiteral("PROPERTY"), columnType("IP_CAD_IPTU.COD_IPT"), property);
}

}  // namespace conversor::reregistration
