#pragma once

#include <string_view>

#include "routines/Routine.h"

namespace conversor::reference {

// The street sections: SecaoCurivaca sets the 2016 "ITBI" value of each
// listed section, Secoes the building factor of its 2015 and 2016 rows.
// Only existing sections change; none is created.
Routine sectionValues(std::string_view name, std::string_view description);

// The asset movement import, one workbook row: the asset whose tag number
// is in B (padded to 6) gets a movement "R" of 06.11.2018 with the value of
// E. A tag that finds no asset, or an empty B, skips the row.
StepWork recordAssetMovement();

}  // namespace conversor::reference
