#include <vector>

#include "routines/Routine.h"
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

  // Built-area re-registration.

  // Reference and side data.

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
