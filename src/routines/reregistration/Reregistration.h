#pragma once

// The built-area re-registration routines: the reconciliation family, which
// sets a property's single built area to the surveyed one, and the
// accumulating family, which moves one chosen area by the distance between
// the surveyed area and the largest registered one.

#include <string_view>

#include "routines/Routine.h"

namespace conversor::reregistration {

// The roster entry of a member of the reconciliation family
// (RecadastramentoTabirana, RecadastramentoMolvena, ...): its row bound, row
// work and transactions come from the family's table. Throws
// std::invalid_argument for a name that is not a member.
Routine reconciliation(std::string_view name, std::string_view description);

// The same for a member of the accumulating family (RecadastramentoBosquela,
// RecadastramentoNortacu, RecadastramentoVrendova).
Routine accumulation(std::string_view name, std::string_view description);

}  // namespace conversor::reregistration
