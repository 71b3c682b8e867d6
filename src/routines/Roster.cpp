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
  for (Routine& member : reregistration::reconciliationFamily()) add(std::move(member));
  for (Routine& member : reregistration::accumulationFamily()) add(std::move(member));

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
