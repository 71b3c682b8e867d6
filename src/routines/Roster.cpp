#include <vector>

#include "routines/Routine.h"
#include "routines/lots/Lots.h"
#include "routines/reference/Reference.h"
#include "routines/reregistration/Reregistration.h"
#include "routines/taxpayer/Taxpayer.h"

namespace conversor {

namespace {

std::vector<Routine> makeRoster() {
  std::vector<Routine> roster;
  auto add = [&roster](Routine routine) { roster.push_back(std::move(routine)); };

  // Taxpayers and debts.
  add({.name = "IncluiCPFCNPJCorvelo",
       .description = "Stores 11-digit taxpayer document numbers (A), found by taxpayer name (B)",
       .lastRow = 1522,
       .row = taxpayer::importDocumentNumbers(11, QStringLiteral("B"))});
  add({.name = "IncluiCPFCNPJCorvelo1",
       .description = "Stores 14-digit taxpayer document numbers (A), found by taxpayer name (C)",
       .lastRow = 99,
       .row = taxpayer::importDocumentNumbers(14, QStringLiteral("C"))});
  add({.name = "VerificaContribuintes",
       .description = "Tags INVALIDO the taxpayers whose document number fails its check digits (no workbook)",
       .source = RowSource::Query,
       .query = "SELECT * FROM GR_CONTRIBUINTES ORDER BY COD_CNT",
       .queryFields = {QStringLiteral("COD_CNT"), QStringLiteral("CNPJ_CNT"), QStringLiteral("COD_EMP_CNT")},
       .row = taxpayer::auditDocumentNumber(),
       .closing = ""});
  add({.name = "VerificaDiferenca",
       .description = "Shows the debts of instalment groups whose origin had no instalment open on 04.01.2013 "
                      "(no workbook, writes nothing)",
       .source = RowSource::Query,
       .query = taxpayer::debtGroupsSql(),
       .queryFields = {QStringLiteral("COD_DIV_PAR"), QStringLiteral("CODORIGEM_FRC")},
       .row = taxpayer::reportDebtWithoutOpenInstalment(),
       .transactions = Transactions::ReadOnlySnapshot,
       .closing = "0"});
  add({.name = "Corvelo",
       .description = "Updates court-case processes (case A, situation H, taxpayer D, year K, notes G and I); "
                      "lists the cases not found",
       .lastRow = 3901,
       .row = taxpayer::updateCourtCases(),
       .transactions = Transactions::Grouped,
       .closing = " Total de processos não encontrados '%1' "});
  add({.name = "RecadastramentoZimbauva",
       .description = "Marks CANCELAR the module-1 debts of the registrations in A (as written, no zeros added)",
       .lastRow = 699,
       .row = taxpayer::markDebtsForCancellation()});

  // Built-area re-registration.
  for (Routine& member : reregistration::reconciliationFamily()) add(std::move(member));
  for (Routine& member : reregistration::accumulationFamily()) add(std::move(member));

  // Lot corrections.
  add({.name = "Tremossa",
       .description = "Sets the zone (D width 5) of the lot areas of street A, narrowed to the neighbourhoods "
                      "in F and the blocks in E, in one transaction",
       .lastRow = 2899,
       .row = lots::setStreetZones(),
       .transactions = Transactions::WholeRun});
  add({.name = "RecadastramentoIpelanga",
       .description = "Reloads lot characteristic 7010: deletes every one, inserts the quantity E for each "
                      "property A (width 9) with a lot area, in one transaction",
       .lastRow = 9999,
       .start = lots::deleteLotCharacteristic7010(),
       .row = lots::insertLotCharacteristic7010(),
       .transactions = Transactions::WholeRun});
  add({.name = "basecurivaca",
       .description = "Sets the base letter (first of B) of the lot area of property A (as written, no zeros added)",
       .lastRow = 1499,
       .row = lots::setLotBase()});

  // Reference and side data.
  add(reference::activityCodes("Reloads the activity codes (F) with their descriptions (G), in one transaction"));
  add(reference::activityServiceLinks(
      "Reloads the links of activity codes (A) to service items (C); adds missing codes (description B), "
      "in one transaction"));
  add({.name = "selvana",
       .description = "Sets the property (E, width 9) of each business of the register (A, width 9)",
       .lastRow = 1499,
       .row = reference::linkBusinessToProperty()});
  add({.name = "IndicedeCorrecao",
       .description = "Appends the monthly values of correction index 1 (year A, carried down; month B as JAN..DEZ; "
                      "value C); lists the months refused",
       .lastRow = 9999,
       .row = reference::appendIndexValue(),
       .transactions = Transactions::WholeRun,
       .closing = ""});
  add({.name = "Email",
       .description = "Adds payroll contacts (name C, e-mails D to G) to the clients found by document number (B); "
                      "lists the contacts refused",
       .lastRow = 249,
       .start = reference::startContacts(),
       .row = reference::addContact(),
       .transactions = Transactions::WholeRun,
       .closing = ""});
  add(reference::sectionValues("SecaoCurivaca",
                               "Sets the 2016 ITBI value (E) of the street sections (sector A, block B padded to 3, "
                               "section C, street D); lists the rows the database refuses"));
  add(reference::sectionValues("Secoes",
                               "Sets the building factor (F) of the 2015 and 2016 street sections (sector A, block B, "
                               "section C, street D) and tags them ZQ"));
  add({.name = "AQTEV",
       .description = "Records a movement R of 06.11.2018 with value E for each asset whose tag (B, padded to 6) is "
                      "registered",
       .firstRow = 3,
       .lastRow = 186,
       .row = reference::recordAssetMovement()});

  return roster;
}

}  // namespace

std::span<const Routine> allRoutines() {
  static const std::vector<Routine> roster = makeRoster();
  return roster;
}

const Routine* findRoutine(QStringView name) {
  for (const Routine& routine : allRoutines())
    if (name == QLatin1StringView(routine.name.data(), static_cast<qsizetype>(routine.name.size()))) return &routine;
  return nullptr;
}

}  // namespace conversor
