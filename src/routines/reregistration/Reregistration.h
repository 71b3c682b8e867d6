#pragma once

// The built-area re-registration routines: the reconciliation family, which
// sets a property's single built area to the surveyed one, and the
// accumulating family, which moves one chosen area by the distance between
// the surveyed area and the largest registered one.

#include <vector>

#include "routines/Routine.h"

namespace conversor::reregistration {

// The members of the reconciliation family (RecadastramentoTabirana,
// RecadastramentoMolvena, ...), each whole as its family's table gives it,
// in the table's order.
std::vector<Routine> reconciliationFamily();

// The members of the accumulating family (RecadastramentoBosquela,
// RecadastramentoNortacu, RecadastramentoVrendova).
std::vector<Routine> accumulationFamily();

}  // namespace conversor::reregistration
