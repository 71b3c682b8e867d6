#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include "db/Reads.h"
#include "routines/Reach.h"
#include "routines/reference/Reference.h"
#include "util/UnitFuncoes.h"

namespace conversor::reference {

namespace {

// The two section routines walk the same workbook layout (sector A, block B,
// section C, street D) and send one update per row; they differ in the
// column they set, how its value reaches the database, which sections they
// reach and what a bad row does to the run.

enum class Value : std::uint8_t {
  // A workbook number, converted here exactly: a cell that is not a number
  // ends the run before the row's update is tried.
  Currency,
  // The cell's text with a decimal point, converted by the engine: a cell
  // that is not a number is refused with the update and ends the run.
  PointText,
};

struct Member {
  std::string_view name;
  std::string_view description;
  int lastRow = 0;
  QStringView valueColumn;
  Value value = Value::Currency;
  // Sector and block padded with zeros to this width; 0: as trimmed.
  int codeWidth = 0;
  // What the update of IP_SECAO sets (the value is :SECTION_VALUE), and the
  // sections it reaches besides the row's key (kSectionKey): those the map
  // reads too. Each alternative names the company and the year, so that
  // with the row's key it meets the whole key of the sections' index: an
  // alternative of years inside one condition would leave the index the
  // company alone, and the row a walk of every section.
  db::Write::Values assignments;
  QStringList sections;
  // An empty street code leaves the row alone instead of being sent.
  bool needsStreet = false;
  // Once the value is read, a row the database refuses is listed and the
  // run goes on: one bad street code among thirty thousand rows should not
  // stop the others, nor pass unseen.
  bool listsRefusedRows = false;
  // The sections are read once (KnownSections) instead of counted row by row.
  bool readsSectionsOnce = false;
};

// The columns of a section's key, the inputs the row gives them and what
// the map reads of them: a text without the trailing blanks the engine's
// comparison ignores (the row's cells come trimmed).
struct KeyColumn {
  const char* column;
  const char* input;
  const char* read;
};
constexpr KeyColumn kSectionKey[] = {{"COD_LOG_SCO", "STREET", "COD_LOG_SCO"},
                                     {"SETOR_SCO", "SECTOR", "trim(trailing from SETOR_SCO)"},
                                     {"QUADRA_SCO", "BLOCK", "trim(trailing from QUADRA_SCO)"},
                                     {"CODD_SCO", "SECTION", "trim(trailing from CODD_SCO)"}};

// The member's sections, any of its alternatives.
QString sectionsCondition(const Member& m) {
  return m.sections.size() == 1 ? m.sections.front()
                                : QStringLiteral("(%1)").arg(m.sections.join(QStringLiteral(") or (")));
}

// The sections a run may reach, read once at its first row, for a member
// whose rows are too many to pay a count each before the update: the map
// tells a section that is there and its value. It reads the sections the
// update's own condition names (Member::sections and kSectionKey). A key
// it does not hold is counted in the database all the same, so a section
// added meanwhile, or a key the map cannot tell, is never reported as
// missing by mistake.
struct KnownSections {
  void readOnce(RunScope& run, const Member& m) {
    if (read) return;
    QStringList columns;
    for (const KeyColumn& key : kSectionKey) columns << QString::fromLatin1(key.read);
    for (db::Cursor select(run.db, QStringLiteral("select %1, VALOR_SCO from IP_SECAO where %2")
                                       .arg(columns.join(QStringLiteral(", ")), sectionsCondition(m)));
         !select.eof(); select.next())
      values.insert_or_assign(key(select->textAt(0), select->textAt(1), select->textAt(2), select->textAt(3)),
                              select->textAt(4));
    read = true;
  }

  static QString key(const QString& street, const QString& sector, const QString& block, const QString& section) {
    return street + u'\x1f' + sector + u'\x1f' + block + u'\x1f' + section;
  }

  // The street as the engine turns it into its integer column, when the
  // text is plain digits in range; nothing when the map cannot tell (the
  // row's key is then counted).
  static std::optional<QString> streetNumber(const QString& text) {
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    for (QChar c : text) ok = ok && (c.isDigit() || c == u'-');
    if (!ok || number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
      return std::nullopt;
    return QString::number(number);
  }

  bool read = false;
  std::unordered_map<QString, QString> values;
};

// The update's condition: the member's sections, and the row's key, the
// key repeated in each alternative.
QString updateCondition(const Member& m) {
  QString key;
  for (const KeyColumn& column : kSectionKey)
    key += QStringLiteral(" and %1 = :%2").arg(QLatin1StringView(column.column), QLatin1StringView(column.input));
  QStringList alternatives;
  for (const QString& sections : m.sections) alternatives << sections + key;
  return alternatives.size() == 1 ? alternatives.front()
                                  : QStringLiteral("(%1)").arg(alternatives.join(QStringLiteral(") or (")));
}

StepWork updateSection(const Member& m) {
  return [&m, counted = CountedUpdate(u"IP_SECAO", m.assignments, updateCondition(m))](RunScope& run) {
    const QString sector = run.cell(u"A");
    const QString key = QStringList{sector, run.cell(u"B"), run.cell(u"C"), run.cell(u"D")}.join(u'/');
    if (key != u"///") run.setRowKey(key);
    if (sector.isEmpty()) return run.outcome(Outcome::Skipped, QStringLiteral("setor vazio"));
    const db::Param value = m.value == Value::Currency ? db::Param(run.currencyCell(m.valueColumn))
                                                       : db::Param(VirgulaParaPonto(run.cell(m.valueColumn)));
    if (m.listsRefusedRows) run.skipRowOnDatabaseErrorFromHere();
    const QString street = run.cell(u"D");
    if (m.needsStreet && street.isEmpty()) return run.outcome(Outcome::Skipped, QStringLiteral("rua vazia"));
    // Read in this order, the last cell read before the update (named by an
    // error) is C, as it always was.
    const auto code = [&run, &m](QStringView column) {
      return m.codeWidth > 0 ? ZerosAEsquerda(m.codeWidth, run.cell(column)) : run.cell(column);
    };
    const QString sectorCode = code(u"A");
    const QString blockCode = code(u"B");
    const QString section = run.cell(u"C");
    const db::NamedParams params{{QStringLiteral("SECTION_VALUE"), value},
                                 {QStringLiteral("STREET"), street},
                                 {QStringLiteral("SECTOR"), sectorCode},
                                 {QStringLiteral("BLOCK"), blockCode},
                                 {QStringLiteral("SECTION"), section}};
    const QString shown = m.value == Value::Currency ? std::get<Currency>(value).toText()
                                                     : QString(std::get<QString>(value)).replace(u'.', u',');

    if (m.readsSectionsOnce) {
      KnownSections& known = run.state<KnownSections>();
      known.readOnce(run, m);
      const std::optional<QString> number = KnownSections::streetNumber(street);
      const auto found =
          number ? known.values.find(KnownSections::key(*number, sectorCode, blockCode, section)) : known.values.end();
      if (found != known.values.end()) {
        db::write(run.db, counted.update(), params);
        // Kept only once the update went through: after a refused one the
        // section still holds its old value for the rows that follow.
        const QString before = std::exchange(found->second, shown);
        if (before == shown) return run.outcome(Outcome::Unchanged, QStringLiteral("valor %1 já gravado").arg(shown));
        return run.outcome(Outcome::Updated, QStringLiteral("valor %1 → %2")
                                                 .arg(before.isEmpty() ? QStringLiteral("(nenhum)") : before, shown));
      }
    }
    const std::optional<Reach> reach = counted.run(run, params);
    reportReach(run, reach, QStringLiteral("seção não cadastrada"), QStringLiteral("valor %1 já gravado").arg(shown),
                QStringLiteral("valor %1 em %2 seção(ões)").arg(shown).arg(reach ? reach->rows : 0));
  };
}

// The member's routine; its row keeps a reference to the member, which
// lives as long as the program. The value is the last column a row reads.
Routine routineOf(const Member& m) {
  return {.name = m.name,
          .description = m.description,
          .lastRow = m.lastRow,
          .lastColumn = m.valueColumn,
          .row = updateSection(m)};
}

}  // namespace

Routine itbiSectionValues() {
  static const Member m = {
      .name = "SecaoCurivaca",
      .description = "Sets the 2016 ITBI value (E) of the street sections (sector A, block B padded to 3, section C, "
                     "street D); lists the rows the database refuses",
      .lastRow = 29999,
      .valueColumn = u"E",
      .value = Value::Currency,
      .codeWidth = 3,
      .assignments = {{QStringLiteral("VALOR_SCO"), QStringLiteral(":SECTION_VALUE")}},
      .sections = {QStringLiteral("COD_EMP_SCO = 1 and ANO_STR_SCO = 2016 and TPDEFINICAO_SCO = 'ITBI'")},
      .needsStreet = true,
      .listsRefusedRows = true,
      .readsSectionsOnce = true};
  return routineOf(m);
}

Routine sectionBuildingFactors() {
  static const Member m = {
      .name = "Secoes",
      .description = "Sets the building factor (F) of the 2015 and 2016 street sections (sector A, block B, section C, "
                     "street D) and tags them ZQ",
      .lastRow = 199,
      .valueColumn = u"F",
      .value = Value::PointText,
      .assignments = {{QStringLiteral("FATVALORIZACAOEDIF_SCO"), QStringLiteral(":SECTION_VALUE")},
                      {QStringLiteral("LOGIN_INC_SCO"), QStringLiteral("'ZQ'")}},
      .sections = {QStringLiteral("COD_EMP_SCO = 1 and ANO_STR_SCO = 2015"),
                   QStringLiteral("COD_EMP_SCO = 1 and ANO_STR_SCO = 2016")}};
  return routineOf(m);
}

}  // namespace conversor::reference
