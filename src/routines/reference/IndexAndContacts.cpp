#include <QDate>
#include <cstdint>

#include "db/Reads.h"
#include "db/RowBuffer.h"
#include "routines/reference/Reference.h"
#include "util/UnitFuncoes.h"

namespace conversor::reference {

namespace {

// A month or a contact that the database refuses is said on one line of
// the list, however many lines the engine's text has, and is not offered
// again: the run goes on, and the refusal does not count.
void applyListingRefusals(RunScope& run, db::RowBuffer& buffer, const QString& created) {
  QStringList refusals;
  buffer.applyUpdates(refusals);
  for (QString text : refusals) {
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    run.ui.addListLine(QStringLiteral("Linha %1 recusada: %2").arg(run.row()).arg(text));
    run.outcome(Outcome::Refused, text);
  }
  if (refusals.isEmpty()) {
    run.addToCount();
    run.outcome(Outcome::Created, created);
  }
}

// The year of the last row that had one: the index workbook writes it on
// the first month of a year only.
struct IndexRun {
  QString year;
};

int monthNumber(const QString& abbreviation) {
  static const char* const kMonths[] = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN",
                                         "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};
  for (int i = 0; i < 12; ++i)
    if (abbreviation == QLatin1StringView(kMonths[i])) return i + 1;
  return 0;
}

// The first day of the month as a date of its own rather than a text read
// by the locale's order: "01/03/2010" means March under day/month/year only.
QDate firstDay(const QString& year, int month) {
  bool digits = !year.isEmpty();
  for (QChar c : year) digits = digits && c >= u'0' && c <= u'9';
  const QDate date = digits ? QDate(year.toInt(), month, 1) : QDate();
  if (!date.isValid())
    throw ConversionError(
        QStringLiteral("'01/%1/%2' is not a valid date").arg(month, 2, 10, QChar(u'0')).arg(year));
  return date;
}

// The buffer stays open for the whole run. The contacts table has no
// generator: the entry numbers go on from the highest one read once at the
// start, so a contact written meanwhile by another program would meet the
// same number.
struct ContactsRun {
  explicit ContactsRun(RunScope& run) : buffer(run.db, QStringLiteral("CADCONTATOS")) {}
  db::RowBuffer buffer;
  std::int64_t lastEntry = 0;
};

StepWork appendIndexValue() {
  return [](RunScope& run) {
    IndexRun& index = run.state<IndexRun>();
    if (!run.cell(u"A").isEmpty()) index.year = run.cell(u"A");
    const int month = monthNumber(run.cell(u"B"));
    run.setRowKey(run.cell(u"B") + u'/' + index.year);
    if (month == 0)
      return run.outcome(Outcome::Skipped, run.cell(u"B").isEmpty() ? QStringLiteral("mês vazio")
                                                                    : QStringLiteral("não é um mês (JAN a DEZ)"));
    const QDate date = firstDay(index.year, month);

    // The rows already there for the month are not looked at: the month is
    // appended again, and the table's key decides whether it stays.
    db::RowBuffer buffer(run.db, QStringLiteral("GR_INDICEDESDO"));
    buffer.append();
    buffer.set(QStringLiteral("COD_IND_IDO"), 1);
    buffer.set(QStringLiteral("COD_EMP_IDO"), 1);
    const Currency value = run.currencyCell(u"C");
    buffer.set(QStringLiteral("VRINDICE_IDO"), value);
    buffer.set(QStringLiteral("DATA_IDO"), date);
    applyListingRefusals(run, buffer, QStringLiteral("índice de %1: %2").arg(date.toString(u"MM/yyyy"), value.toText()));
  };
}

StepWork startContacts() {
  return [](RunScope& run) {
    run.state<ContactsRun>().lastEntry =
        db::firstInteger(run.db, QStringLiteral("select max(nlanca) as cod from cadcontatos"), {}, u"cod");
  };
}

// The clients by document number: no index serves it, and a run adds
// contacts, never clients.
const db::KeyLookup& clientsByDocument() {
  static const db::KeyLookup lookup{.id = 1, .table = QStringLiteral("clientes"), .column = QStringLiteral("cadastro")};
  return lookup;
}

QString contactDocument(const RunScope& run) { return SomenteNumeros(run.cell(u"B"), run.decimalSeparator()); }

StepWork addContact() {
  return [](RunScope& run) {
    ContactsRun& contacts = run.state<ContactsRun>();
    const QString document = contactDocument(run);
    const QString name = run.cell(u"C");
    QString emails = run.cell(u"D");
    for (QStringView column : {u"E", u"F", u"G"}) {
      const QString address = run.cell(column);
      if (!address.isEmpty()) emails += u';' + address;
    }
    run.setRowKey(document);
    if (document.isEmpty()) return run.outcome(Outcome::Skipped, QStringLiteral("documento vazio"));
    static const QString kResolved =
        QStringLiteral("select C.CODCLI from ") +
        db::firstRecordOf(clientsByDocument(), u"?", QStringLiteral("T.CODCLI"), QStringLiteral("C"));
    const std::optional<QString> client = db::firstText(
        run.db,
        run.resolved(clientsByDocument()) ? kResolved : QStringLiteral("select CODCLI from clientes where cadastro = ?"),
        {document}, u"CODCLI");
    if (!client) return run.outcome(Outcome::NotFound, QStringLiteral("nenhum cliente com este documento"));

    contacts.buffer.append();
    // The number is taken before the insert: a refused contact keeps it used.
    contacts.buffer.set(QStringLiteral("NLANCA"), ++contacts.lastEntry);
    contacts.buffer.set(QStringLiteral("CODCLI"), static_cast<std::int64_t>(client->toLongLong()));
    contacts.buffer.set(QStringLiteral("NOME"), name);
    contacts.buffer.set(QStringLiteral("TIPOCONTATO"), QStringLiteral("02 - Folha de Pagamento"));
    contacts.buffer.set(QStringLiteral("EMAIL"), emails);
    for (const char* phone : {"FONE", "FONE1", "FONE2"}) contacts.buffer.set(QString::fromLatin1(phone), QString());
    applyListingRefusals(run, contacts.buffer,
                         QStringLiteral("contato %1 do cliente %2").arg(contacts.lastEntry).arg(*client));
  };
}

}  // namespace

Routine correctionIndex() {
  return {.name = "IndicedeCorrecao",
          .description = "Appends the monthly values of correction index 1 (year A, carried down; month B as "
                         "JAN..DEZ; value C); lists the months refused",
          .lastRow = 9999,
          .lastColumn = u"C",
          .row = appendIndexValue(),
          .transactions = Transactions::WholeRun,
          .closing = ""};
}

Routine payrollContacts() {
  return {.name = "Email",
          .description = "Adds payroll contacts (name C, e-mails D to G) to the clients found by document number "
                         "(B); lists the contacts refused",
          .lastRow = 249,
          .lastColumn = u"G",
          .start = startContacts(),
          .row = addContact(),
          .transactions = Transactions::WholeRun,
          .lookupsAhead = {{.lookup = &clientsByDocument(), .key = contactDocument}},
          .closing = ""};
}

}  // namespace conversor::reference
