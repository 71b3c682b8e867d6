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
  add(taxpayer::individualDocumentImport());
  add(taxpayer::companyDocumentImport());
  add(taxpayer::documentAudit());
  add(taxpayer::debtBalanceCheck());
  add(taxpayer::courtCases());
  add(taxpayer::debtCancellation());

  // Built-area re-registration.
  add(reregistration::reconciliation("RecadastramentoTabirana",
                                     "Sets single built areas to the survey's (code A width 9, area B); creates missing ones"));
  add(reregistration::reconciliation("RecadastramentoMolvena",
                                     "Sets single built areas to the survey's (code A width 13, area B); creates missing ones"));
  add(reregistration::reconciliation("RecadastramentoPirasco",
                                     "Sets single built areas to D+E+F and land areas to B (code A width 9); creates missing ones"));
  add(reregistration::reconciliation("RecadastramentoQuentaba",
                                     "Sets single built areas to D for registered codes (A width 6), in one transaction"));
  add(reregistration::reconciliation("RecadastramentoVessiro",
                                     "Sets single built areas to H for registered codes (A width 9), in one transaction"));
  add(reregistration::reconciliation("RecadastramentoLadorna",
                                     "Sets single built areas to E for properties found by registration number (A), in one transaction"));
  add(reregistration::reconciliation("RecadastramentoFenestro",
                                     "Sets single built areas to the survey's (code A width 8, area I); creates missing ones"));
  add(reregistration::reconciliation("RecadastramentoBrindaval",
                                     "Sets single built areas to K where K differs from J (code A as 0000.0000.000)"));
  add(reregistration::reconciliation("RecadastramentoOltrema",
                                     "Sets single built areas to the survey's (code A width 9, area B); creates none"));
  add(reregistration::reconciliation("RecadastramentoCespiara",
                                     "Sets the single unmarked built area to the survey's (code A width 9, area B); creates none"));
  add(reregistration::accumulation("RecadastramentoBosquela",
                                   "Adds the survey's distance from the largest built area (code A width 9, area B)"));
  add(reregistration::accumulation("RecadastramentoNortacu",
                                   "Adds the survey's distance from the largest built area (code A width 11, area C)"));
  add(reregistration::accumulation("RecadastramentoVrendova",
                                   "Adds the survey's distance from the largest built area (code A width 9, area J)"));

  // Lot corrections.
  add(lots::streetZones());
  add(lots::lotCharacteristic7010());
  add(lots::lotBase());

  // Reference and side data.
  add(reference::activityCodes());
  add(reference::activityServiceLinks());
  add(reference::businessProperties());
  add(reference::correctionIndex());
  add(reference::payrollContacts());
  add(reference::itbiSectionValues());
  add(reference::sectionBuildingFactors());
  add(reference::assetMovements());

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
