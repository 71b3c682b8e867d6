#pragma once

// The lot corrections: the zone of the lot areas of whole streets, the lot
// characteristic '7010' reloaded from a survey, and the base letter of the
// lot area. The lot area of a property is its row of IP_CAD_AREAS with
// TP_ARE 'T'.

#include "routines/Routine.h"

namespace conversor::lots {

// Tremossa, one row of the street workbook: the lot areas of the
// properties of street A (narrowed to the neighbourhoods of F and, one
// update each, to the blocks of E) take the zone D, padded to 5, and the
// tag "#RECADA#".
Routine streetZones();

// RecadastramentoIpelanga: every '7010' row of company 1 goes at the start,
// listed in the survey or not; then each survey row gives the lot area of
// property A (padded to 9) '7010' with the quantity E again, and the
// property COD_STR_IPT '0002'. A property without a lot area is left alone.
Routine lotCharacteristic7010();

// basecurivaca, one row of the base workbook: the first letter of B becomes
// the BASE of the lot area of property A, as trimmed (no zeros added).
Routine lotBase();

}  // namespace conversor::lots
