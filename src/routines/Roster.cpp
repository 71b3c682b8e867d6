/*
 * Builds the list of routines on the first call and serves that same list from then on. Factory
 * functions from four namespaces make the routines, and add() attaches to each the tables whose
 * indexes it relies on before storing it. Both lookups read this one list, in the order of the
 * add() calls.
 */
#include <vector>

#include "routines/Routine.h"
#include "routines/lots/Lots.h"
#include "routines/reference/Reference.h"
#include "routines/reregistration/Reregistration.h"
#include "routines/taxpayer/Taxpayer.h"

namespace conversor {

namespace {

using namespace Qt::StringLiterals;

// The tables whose indexes each routine's statements rely on, as data
// beside the roster: what the check before a run reads (Routine::
// indexedTables). A table without an index is not counted.
const QStringList kProcesses = {u"FI_DVAT_PROCESSO"_s,      u"FI_DVAT_SITUACAO"_s,      u"GR_CONTRIBUINTES"_s,
                                u"FI_DVAT_REL_CERT_PROC"_s, u"FI_DVAT_CERTIDAO"_s,      u"FI_DVAT_PARCELAS_CERT"_s,
                                u"FI_PARCELA"_s,            u"FI_RECEITAS"_s,           u"FI_ITENS"_s,
                                u"FI_ITENSRECEITAS"_s};
const QStringList kTaxpayers = {u"GR_CONTRIBUINTES"_s};
const QStringList kDebts = {u"FI_PARCELA"_s, u"FI_RECEITAS"_s, u"FI_DIVIDA"_s, u"GR_RECEITA"_s};
// Shared by both re-registration families and the three lot corrections: a table added here is
// checked for all of them.
const QStringList kProperties = {u"IP_CAD_IPTU"_s, u"IP_CAD_AREAS"_s, u"IP_REL_AREAS"_s, u"IP_CAD_AREA"_s};
const QStringList kActivities = {u"LI_CNAE"_s, u"LI_CNAE_ATIVDESDO"_s, u"LI_MOBIL"_s};

// add() overwrites whatever indexedTables a factory has set, so the lists given here are the ones
// that count. They are built at program start, so the first call must not come from another file's
// static initializer.
std::vector<Routine> makeRoster() {
  std::vector<Routine> roster;
  auto add = [&roster](Routine routine, const QStringList& indexedTables) {
    routine.indexedTables = indexedTables;
    roster.push_back(std::move(routine));
  };

  // Taxpayers and debts.
  add(taxpayer::individualDocumentImport(), kTaxpayers);
  add(taxpayer::companyDocumentImport(), kTaxpayers);
  add(taxpayer::documentAudit(), kTaxpayers);
  add(taxpayer::debtBalanceCheck(), kDebts);
  add(taxpayer::courtCases(), kProcesses);
  add(taxpayer::debtCancellation(), {u"FI_DIVIDA"_s});

  // Built-area re-registration.
  for (Routine& member : reregistration::reconciliationFamily()) add(std::move(member), kProperties);
  // Each member is moved out, so nothing may read the family's own elements after the loop.
  for (Routine& member : reregistration::accumulationFamily()) add(std::move(member), kProperties);

  // Lot corrections.
  add(lots::streetZones(), kProperties);
  add(lots::lotCharacteristic7010(), kProperties);
  add(lots::lotBase(), kProperties);

  // Reference and side data.
  add(reference::activityCodes(), kActivities);
  add(reference::activityServiceLinks(), kActivities);
  add(reference::businessProperties(), kActivities);
  add(reference::correctionIndex(), {u"GR_INDICEDESDO"_s});
  add(reference::payrollContacts(), {u"CADCONTATOS"_s, u"CLIENTES"_s});
  add(reference::itbiSectionValues(), {u"IP_SECAO"_s});
  add(reference::sectionBuildingFactors(), {u"IP_SECAO"_s});
  add(reference::assetMovements(), {u"PT_CADPAT"_s, u"PT_MOVBEM"_s});

  return roster;
}

}  // namespace

// The vector is built once, even with several threads calling, and does not change afterwards: the
// span, and pointers into it, stay valid until the program's statics are destroyed.
std::span<const Routine> allRoutines() {
  static const std::vector<Routine> roster = makeRoster();
  return roster;
}

// The match is exact, case included, and the first routine of that name wins. The size is passed
// along because a string_view need not end in a zero.
const Routine* findRoutine(QStringView name) {
  for (const Routine& routine : allRoutines())
    if (name == QLatin1StringView(routine.name.data(), static_cast<qsizetype>(routine.name.size()))) return &routine;
  // An unknown name is no error here; the caller must test for null.
  return nullptr;
}

}  // namespace conversor
