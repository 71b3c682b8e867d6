#include <array>
#include <memory>
#include <vector>

#include "db/Reads.h"
#include "history/ChangeHistory.h"
#include "routines/reregistration/AreaStatements.h"
#include "routines/reregistration/Reregistration.h"
#include "util/UnitFuncoes.h"

namespace conversor::reregistration {

namespace {

// The reconciliation family: each survey row sets the property's single
// built area to the measured one and moves the property's total by the
// difference, or creates the property's first built area; a property with
// two or more built areas is only counted. The members differ in the
// workbook layout, the property code, how the area reaches the database,
// the new area's fixed values and a few statements of their own.

enum class Key : std::uint8_t {
  Padded,          // column A, cut and padded with zeros to the width
  Grouped,         // padded to 11, then written 0000.0000.000
  ByRegistration,  // column A is the registration number; the code is looked up
};

struct Member {
  std::string_view name;
  std::string_view description;
  int lastRow = 0;
  Key key = Key::Padded;
  int codeWidth = 9;
  // Only a registered property is read: another code skips the row.
  bool checksProperty = false;
  QStringView measuredColumn = u"B";
  // Columns whose area, when the cell is not empty, adds to the measured one.
  QStringView addedColumns;
  // The column of the property's land area, written to its land-area row.
  QStringView landAreaColumn;
  // A row whose measured area reads the same as this column is left alone.
  QStringView sameAsColumn;
  // AsCurrency members read the measured area once, before the count, so a
  // row needs a numeric area even when its property is only counted.
  Written written = Written::AsWritten;
  Transactions transactions = Transactions::Grouped;
  QStringView updateLogin = u"RECADASTRA";
  bool creates = true;
  QStringView zone;
  QStringView constructionDate;
  QStringView inclusionDate;
  std::span<const Characteristic> characteristics;
  // After the area insert: the property's characteristic '0015' takes '0005'.
  bool sets0015 = false;
  // Before a new area: the land area's characteristics '0021' and '0023'.
  bool setsLandCharacteristics = false;
  // Built areas marked with characteristic '1000' value '0001' are neither
  // counted nor read nor changed.
  bool leavesMarkedAreas = false;
};

constexpr Characteristic kTabirana[] = {
    {u"0042", u"0002"}, {u"0043", u"0001"}, {u"0044", u"0001"}, {u"0045", u"0001"}, {u"0046", u"0003"},
    {u"0047", u"0003"}, {u"0048", u"0004"}, {u"0049", u"0002"}, {u"0050", u"0004"}, {u"0051", u"0003"},
    {u"0052", u"0003"}, {u"0053", u"0001"}, {u"0999", u"0001", u"1"}};
constexpr Characteristic kMolvena[] = {{u"0024", u"0001"}, {u"0028", u"0001"}, {u"0029", u"0001"},
                                       {u"0030", u"0004"}, {u"0031", u"0001"}, {u"0032", u"0002"},
                                       {u"0033", u"0003"}, {u"0034", u"0003"}, {u"0035", u"0002"},
                                       {u"0039", u"0001"}};
constexpr Characteristic kPirasco[] = {
    {u"0001", u"0001"}, {u"0002", u"0002"}, {u"0003", u"0002"}, {u"0004", u"0003"}, {u"0005", u"0004"},
    {u"0006", u"0006"}, {u"0007", u"0004"}, {u"0008", u"0004"}, {u"0009", u"0003"}, {u"0010", u"0003"},
    {u"0011", u"0002"}, {u"0012", u"0002"}, {u"0013", u"0003"}, {u"0014", u"0003"}, {u"0015", u"0003"},
    {u"0016", u"0003"}, {u"0017", u"0002"}};
constexpr Characteristic kQuentaba[] = {
    {u"0001", u"0002"}, {u"0005", u"0002"}, {u"0006", u"0002"}, {u"0007", u"0004"}, {u"0008", u"0005"},
    {u"0009", u"0004"}, {u"0010", u"0004"}, {u"0011", u"0006"}, {u"0012", u"0007"}, {u"0013", u"0006"},
    {u"0014", u"0001"}, {u"0015", u"0001"}, {u"0016", u"0001"}, {u"0017", u"0003"}, {u"0018", u"0007"}};
constexpr Characteristic kVessiro[] = {{u"0021", u"0002"}, {u"0022", u"0010"}, {u"0023", u"0017"},
                                       {u"0024", u"0021"}, {u"0025", u"0001"}, {u"0026", u"0002"},
                                       {u"0031", u"0000"}};
constexpr Characteristic kLadorna[] = {
    {u"0015", u"0001"}, {u"0016", u"0002"}, {u"0017", u"0002"}, {u"0018", u"0002"}, {u"0019", u"0003"},
    {u"0002", u"0006"}, {u"0020", u"0003"}, {u"0021", u"0004"}, {u"0022", u"0004"}, {u"0023", u"0004"},
    {u"0024", u"0003"}, {u"0025", u"0003"}, {u"0026", u"0002"}, {u"0027", u"0003"}, {u"0028", u"0001"}};
constexpr Characteristic kFenestro[] = {{u"0256", u"0001"}, {u"0260", u"0002"}, {u"0265", u"0003"},
                                        {u"0270", u"0002"}, {u"0275", u"0002"}, {u"0280", u"0002"},
                                        {u"0285", u"0003"}, {u"0290", u"0001"}, {u"0305", u"0001"},
                                        {u"0311", u"0004"}, {u"0315", u"0002"}};
constexpr Characteristic kBrindaval[] = {{u"0013", u"0004"}, {u"0007", u"0002"}, {u"0008", u"0001"}};

const Member kMembers[] = {
    {.name = "RecadastramentoTabirana",
     .description = "Sets single built areas to the survey's (code A width 9, area B); creates missing ones",
     .lastRow = 9999,
     .zone = u"00001",
     .constructionDate = u"13.12.2014",
     .inclusionDate = u"23.12.2014",
     .characteristics = kTabirana},
    {.name = "RecadastramentoMolvena",
     .description = "Sets single built areas to the survey's (code A width 13, area B); creates missing ones",
     .lastRow = 9999,
     .codeWidth = 13,
     .zone = u"00003",
     .constructionDate = u"05.01.2015",
     .inclusionDate = u"05.01.2015",
     .characteristics = kMolvena},
    {.name = "RecadastramentoPirasco",
     .description = "Sets single built areas to D+E+F and land areas to B (code A width 9); creates missing ones",
     .lastRow = 999,
     .measuredColumn = u"D",
     .addedColumns = u"EF",
     .landAreaColumn = u"B",
     .written = Written::AsCurrency,
     .zone = u"00002",
     .constructionDate = u"22.08.2017",
     .inclusionDate = u"22.08.2017",
     .characteristics = kPirasco},
    {.name = "RecadastramentoQuentaba",
     .description = "Sets single built areas to D for registered codes (A width 6), in one transaction",
     .lastRow = 2599,
     .codeWidth = 6,
     .checksProperty = true,
     .measuredColumn = u"D",
     .written = Written::AsCurrency,
     .transactions = Transactions::WholeRun,
     .updateLogin = u"1ECADASTRA",
     .zone = u"00030",
     .constructionDate = u"19.12.2017",
     .inclusionDate = u"19.12.2017",
     .characteristics = kQuentaba},
    {.name = "RecadastramentoVessiro",
     .description = "Sets single built areas to H for registered codes (A width 9), in one transaction",
     .lastRow = 3899,
     .checksProperty = true,
     .measuredColumn = u"H",
     .written = Written::AsCurrency,
     .transactions = Transactions::WholeRun,
     .updateLogin = u"1ECADASTRA",
     .zone = u"00001",
     .constructionDate = u"19.12.2017",
     .inclusionDate = u"19.12.2017",
     .characteristics = kVessiro,
     .sets0015 = true},
    {.name = "RecadastramentoLadorna",
     .description = "Sets single built areas to E for properties found by registration number (A), in one transaction",
     .lastRow = 3899,
     .key = Key::ByRegistration,
     .codeWidth = 0,
     .measuredColumn = u"E",
     .written = Written::AsCurrency,
     .transactions = Transactions::WholeRun,
     .updateLogin = u"1ECADASTRA",
     .zone = u"00003",
     .constructionDate = u"19.12.2017",
     .inclusionDate = u"19.12.2017",
     .characteristics = kLadorna},
    {.name = "RecadastramentoFenestro",
     .description = "Sets single built areas to the survey's (code A width 8, area I); creates missing ones",
     .lastRow = 9999,
     .codeWidth = 8,
     .measuredColumn = u"I",
     .zone = u"00002",
     .constructionDate = u"23.01.2015",
     .inclusionDate = u"23.01.2015",
     .characteristics = kFenestro},
    {.name = "RecadastramentoBrindaval",
     .description = "Sets single built areas to K where K differs from J (code A as 0000.0000.000)",
     .lastRow = 2599,
     .key = Key::Grouped,
     .codeWidth = 11,
     .checksProperty = true,
     .measuredColumn = u"K",
     .sameAsColumn = u"J",
     .zone = u"00004",
     .constructionDate = u"01.03.2016",
     .inclusionDate = u"01.03.2016",
     .characteristics = kBrindaval,
     .setsLandCharacteristics = true},
    {.name = "RecadastramentoOltrema",
     .description = "Sets single built areas to the survey's (code A width 9, area B); creates none", .lastRow = 9999, .creates = false},
    {.name = "RecadastramentoCespiara",
     .description = "Sets the single unmarked built area to the survey's (code A width 9, area B); creates none", .lastRow = 9999, .creates = false, .leavesMarkedAreas = true},
};

constexpr QStringView kLogin = u"RECADASTRA";
constexpr QStringView kField = u"ÁREA AUTORIZADA";

// The characteristic rows 0015 of a property: no index serves the
// property of a characteristic row, and a run adds rows of other
// characteristics only, none naming a property.
const db::KeyLookup& relationsMarked0015() {
  static const db::KeyLookup lookup{.id = 2,
                                    .table = QStringLiteral("IP_REL_AREAS"),
                                    .column = QStringLiteral("COD_IPT_REL"),
                                    .condition = QStringLiteral("COD_EMP_REL + 0 = 1 and COD_CRT_REL = '0015'")};
  return lookup;
}

// A member's statement texts, made once when the roster is built.
struct Statements {
  explicit Statements(const Member& m) {
    const QStringView unmarked =
        m.leavesMarkedAreas ? QStringView(u" and not exists (select 1 from IP_REL_AREAS where COD_EMP_REL = "
                                          u"COD_EMP_ARE and COD_ARE_REL = COD_ARE and TP_ARE_REL = TP_ARE and "
                                          u"COD_CRT_REL = '1000' and COD_DCR_REL = '0001')")
                            : QStringView();
    facts = builtAreaFactsRead(unmarked,
                               {.propertyFound = m.checksProperty, .byRegistration = m.key == Key::ByRegistration});
    // A row's writes go as one block (through a server, one round trip for
    // several statements). Each input takes the type of the column its
    // value meets, so that a value is converted, rounded or refused as the
    // plain statement's parameter was.
    updatedArea = db::Write::update(QStringLiteral("IP_CAD_AREAS"),
                                    {{QStringLiteral("MEDIDA_ARE"), QStringLiteral(":MEASURED")},
                                     {QStringLiteral("AUTAREAE_ARE"), QStringLiteral(":AUTHORIZED")},
                                     {QStringLiteral("LOGIN_ALT_ARE"), QStringLiteral("'%1'").arg(m.updateLogin)}},
                                    QStringLiteral("COD_EMP_ARE = 1 and TP_ARE = 'E' and COD_IPT_ARE = :AREA_PROPERTY") +
                                        unmarked.toString());
    updatedTotal = sql::setPropertyTotal(m.updateLogin);
    if (m.creates) {
      // The new area, its characteristic rows and the total as one block,
      // in the order they went as single statements.
      created.push_back(sql::insertBuiltArea({.zone = m.zone,
                                              .description = u"AREA MEDIDA PELO RECADASTRAMENTO",
                                              .constructionDate = m.constructionDate,
                                              .inclusionDate = m.inclusionDate,
                                              .login = kLogin}));
      createdResolved = created;
      if (m.sets0015) {
        const db::Write marked0015 = db::Write::update(
            QStringLiteral("IP_REL_AREAS"), {{QStringLiteral("COD_DCR_REL"), QStringLiteral("'0005'")}},
            QStringLiteral("COD_EMP_REL = 1 and COD_CRT_REL = '0015' and COD_IPT_REL = :RELATION_PROPERTY"));
        created.push_back(marked0015);
        // The same records reached through the key tables: a merge is
        // driven by its source, where an update walks the whole table.
        createdResolved.push_back(marked0015.drivenBy(
            QStringLiteral("(%1) S").arg(db::recordsOf(relationsMarked0015(), u":RELATION_PROPERTY")),
            QStringLiteral("T.RDB$DB_KEY = S.REGISTRO")));
      }
      std::vector<db::Write> rest = sql::characteristicInserts(m.characteristics, kLogin);
      rest.push_back(sql::setPropertyTotal(kLogin));
      created.insert(created.end(), rest.begin(), rest.end());
      createdResolved.insert(createdResolved.end(), rest.begin(), rest.end());
    }
    // Members whose rows write nothing but the block of their area.
    onePart = m.landAreaColumn.isEmpty() && !m.setsLandCharacteristics;
    // A member whose rows read nothing but their property's facts (whether
    // it is registered, or which it is by registration number, included)
    // has its rows sent a window at a time.
    windowed = onePart;
  }

  bool onePart = false;
  bool windowed = false;
  KeyedRead facts;
  db::Write updatedArea, updatedTotal;
  std::vector<db::Write> created, createdResolved;
  // The statements of a few members of their own.
  const db::Write landArea = db::Write::update(
      QStringLiteral("IP_CAD_AREAS"),
      {{QStringLiteral("ARETER_ARE"), QStringLiteral(":LAND_AREA")}, {QStringLiteral("LOGIN_ALT_ARE"), QStringLiteral("'RECADASTRA'")}},
      QStringLiteral("COD_EMP_ARE = 1 and TP_ARE = 'T' and COD_IPT_ARE = :PROPERTY"));
  const QString landAreaCode =
      QStringLiteral("select cod_are from IP_CAD_AREAS where COD_EMP_ARE = 1 and TP_ARE = 'T' and COD_IPT_ARE = ?");
  const db::Write land0021 = landCharacteristic(u"0021", u"0006");
  const db::Write land0023 = landCharacteristic(u"0023", u"0002");

 private:
  static db::Write landCharacteristic(QStringView characteristic, QStringView value) {
    return db::Write::update(QStringLiteral("IP_REL_AREAS"), {{QStringLiteral("COD_DCR_REL"), QStringLiteral("'%1'").arg(value)}},
                             QStringLiteral("COD_EMP_REL = 1 and COD_ARE_REL = :LAND and COD_CRT_REL = '%1'").arg(characteristic));
  }
};

// 00001234567 -> 0000.1234.567
QString grouped(const QString& code) { return code.left(4) + u'.' + code.mid(4, 4) + u'.' + code.mid(8, 3); }

QString codeOf(const Member& m, const QString& cellA) {
  QString code = ZerosAEsquerda(m.codeWidth, cellA);
  return m.key == Key::Grouped ? grouped(code) : code;
}

db::BlockPart historyChange(db::Connection& db, const QString& code, Currency measured, Currency old) {
  return historyBlockPart(db, QStringLiteral("1"), kLogin.toString(), code, dataHoraAtual(), kField.toString(),
                          measured, old);
}

class Reconciler {
 public:
  Reconciler(const Member& member, const Statements& sql, RunScope& run)
      : m_(member), sql_(sql), run_(run), db_(run.db) {}

  void row() {
    const std::optional<QString> code = propertyCode();
    if (run_.cell(u"A").isEmpty()) return run_.outcome(Outcome::Skipped, QStringLiteral("código vazio"));
    if (!code)
      return run_.outcome(Outcome::NotFound, m_.key == Key::ByRegistration
                                                 ? QStringLiteral("nenhum imóvel com esta matrícula")
                                                 : QStringLiteral("imóvel não cadastrado"));
    code_ = *code;
    if (!m_.sameAsColumn.isEmpty()) {
      const QString measuredText = run_.cell(m_.measuredColumn);
      if (measuredText.isEmpty()) return run_.outcome(Outcome::Skipped, QStringLiteral("área medida vazia"));
      if (measuredText == run_.cell(m_.sameAsColumn))
        return run_.outcome(Outcome::Unchanged, QStringLiteral("área medida igual à da coluna %1")
                                                    .arg(m_.sameAsColumn.toString()));
    }
    if (m_.written == Written::AsCurrency) {
      if (!m_.landAreaColumn.isEmpty()) landArea_ = run_.currencyCell(m_.landAreaColumn);
      measured_ = readMeasured(run_, m_.measuredColumn, m_.written);
      for (QChar column : m_.addedColumns) {
        const QStringView added(&column, 1);
        if (run_.cell(added).isEmpty()) continue;
        measured_->value += run_.currencyCell(added);
        measured_->written = measured_->value;
      }
    }

    if (!facts_) facts_ = run_.read<BuiltAreaFacts>(sql_.facts, code_);
    const std::int64_t areas = facts_->count;
    if (areas >= 2) {
      run_.addToCount();
      run_.outcome(Outcome::Counted, QStringLiteral("%1 áreas construídas: fica para conferência").arg(areas));
    } else if (areas == 1) {
      update();
    } else if (m_.creates) {
      create();
    } else {
      run_.outcome(Outcome::NotFound, QStringLiteral("nenhuma área construída (esta rotina não cria)"));
    }
  }

 private:
  // The property code of the row, shown on Label5; nothing when the member
  // cannot find the property.
  std::optional<QString> propertyCode() {
    if (m_.key == Key::ByRegistration) {
      const QString& registration = run_.key();
      run_.showKey(registration);
      // A blank number skips the row, whatever it would find.
      if (registration.isEmpty()) return std::nullopt;
      facts_ = run_.read<BuiltAreaFacts>(sql_.facts, registration);
      if (!facts_->propertyFound) return std::nullopt;
      return facts_->property;
    }
    const QString& code = run_.key();
    run_.showKey(code);
    // A blank code skips the row, registered or not.
    if (m_.checksProperty && !run_.cell(u"A").isEmpty()) {
      facts_ = run_.read<BuiltAreaFacts>(sql_.facts, code);
      if (!facts_->propertyFound) return std::nullopt;
    }
    return code;
  }

  Measured measured() {
    if (!measured_) measured_ = readMeasured(run_, m_.measuredColumn, m_.written);
    return *measured_;
  }

  void updateLandArea() {
    if (landArea_)
      db::write(db_, sql_.landArea, {{QStringLiteral("LAND_AREA"), *landArea_}, {QStringLiteral("PROPERTY"), code_}});
  }

  void update() {
    if (landArea_) {
      updateLandArea();
      // What the property holds after the land area's update, as the reads
      // have always found it.
      facts_ = run_.read<BuiltAreaFacts>(sql_.facts, code_);
    }
    const Currency old = facts_->largest;
    Currency total = facts_->total;
    // A total of 0 is taken as never set: the single area stands for it.
    if (total == Currency()) total = old;
    const Measured area = measured();
    total += area.value - old;
    // The area, its history and the total in the order they always went:
    // the history's code is drawn only after the area took its value.
    db::BlockPart part;
    part.input(QStringLiteral("MEASURED"), QStringLiteral("TYPE OF COLUMN IP_CAD_AREAS.MEDIDA_ARE"), area.written)
        .input(QStringLiteral("AUTHORIZED"), QStringLiteral("TYPE OF COLUMN IP_CAD_AREAS.AUTAREAE_ARE"), area.written)
        .input(QStringLiteral("AREA_PROPERTY"), QStringLiteral("TYPE OF COLUMN IP_CAD_AREAS.COD_IPT_ARE"), code_)
        .write(sql_.updatedArea)
        .append(historyChange(db_, code_, area.value, old))
        .input(QStringLiteral("TOTAL"), QStringLiteral("TYPE OF COLUMN IP_CAD_IPTU.TOTAREAS_EDIF_IPT"), total)
        .input(QStringLiteral("PROPERTY"), QStringLiteral("TYPE OF COLUMN IP_CAD_IPTU.COD_IPT"), code_)
        .write(sql_.updatedTotal);
    run_.write(std::move(part));
    if (area.value == old) {
      run_.outcome(Outcome::Unchanged, QStringLiteral("área %1 mantida").arg(old.toText()));
    } else {
      run_.outcome(Outcome::Updated, QStringLiteral("área %1 → %2").arg(old.toText(), area.value.toText()));
    }
  }

  void create() {
    if (m_.setsLandCharacteristics) {
      if (const std::optional<QString> land = db::firstText(db_, sql_.landAreaCode, {code_}, u"COD_ARE")) {
        db::write(db_, sql_.land0021, {{QStringLiteral("LAND"), *land}});
        db::write(db_, sql_.land0023, {{QStringLiteral("LAND"), *land}});
      }
    }
    updateLandArea();
    const Measured area = measured();
    // The history first, then the area, its characteristic rows and the
    // total: the history's code is drawn even where the engine then refuses
    // the area (a value its column cannot hold is refused at the block's
    // start, before).
    db::BlockPart part = historyChange(db_, code_, area.value, Currency());
    addNewArea(part, code_, area.written, area.written, m_.sets0015);
    part.write(run_.resolved(relationsMarked0015()) ? sql_.createdResolved : sql_.created);
    run_.write(std::move(part));
    run_.outcome(Outcome::Created, QStringLiteral("área %1 criada").arg(area.value.toText()));
  }

  const Member& m_;
  const Statements& sql_;
  RunScope& run_;
  db::Connection& db_;
  QString code_;
  std::optional<Measured> measured_;
  std::optional<BuiltAreaFacts> facts_;  // read once, with the property check where there is one
  std::optional<Currency> landArea_;
};

// The last of the columns a member reads: each is one letter.
QStringView lastColumnOf(const Member& m) {
  QStringView last = u"A";
  for (QStringView column : {m.measuredColumn, m.addedColumns, m.landAreaColumn, m.sameAsColumn})
    if (!column.isEmpty() && column.back() > last.front()) last = column.right(1);
  return last;
}

}  // namespace

std::vector<Routine> reconciliationFamily() {
  std::vector<Routine> family;
  for (const Member& member : kMembers) {
    auto statements = std::make_shared<const Statements>(member);
    // Every member's rows are keyed, windowed or not: the key is worked
    // out once, and a window groups its rows by the key they read by.
    RowWindow window{.key = [&member](const RunScope& run) {
      const QString cellA = run.cell(u"A");
      return RowKey{member.key == Key::ByRegistration ? cellA : codeOf(member, cellA), !cellA.isEmpty()};
    }};
    const auto lookupKey = [key = window.key](const RunScope& run) {
      const RowKey row = key(run);
      return row.reads ? row.key : QString();
    };
    std::vector<LookupAhead> lookupsAhead;
    if (member.key == Key::ByRegistration) lookupsAhead.push_back({&sql::propertiesByRegistration(), lookupKey});
    if (member.creates && member.sets0015) lookupsAhead.push_back({&relationsMarked0015(), lookupKey});
    if (statements->windowed) window = {.rows = kWindowRows, .read = &statements->facts, .key = std::move(window.key)};
    family.push_back({.name = member.name,
                      .description = member.description,
                      .lastRow = member.lastRow,
                      .lastColumn = lastColumnOf(member),
                      .row = [&member, statements](RunScope& run) { Reconciler(member, *statements, run).row(); },
                      .transactions = member.transactions,
                      .rowWritesOnePart = statements->onePart,
                      .window = std::move(window),
                      .lookupsAhead = std::move(lookupsAhead)});
  }
  return family;
}

}  // namespace conversor::reregistration
