#pragma once

// Reference and side data of the business register and the tax tables.

#include <string_view>

#include "routines/Routine.h"

namespace conversor::reference {

// The activity codes and the business register.
//
// `cnae`: empties LI_CNAE and reloads it from the classification's
// subclasses (code F, description G, rows 2..29999). `cnaexservicos`:
// empties LI_CNAE_ATIVDESDO and reloads the links of activity codes (A) to
// service items (C: group, separator, item), adding a missing activity code
// with its description (B). Each reload is one transaction: a run that ends
// by an error leaves its table as it was.
Routine activityCodes(std::string_view description);
Routine activityServiceLinks(std::string_view description);
// `selvana`, one workbook row: the business A of the register, padded to 9,
// takes the property E, padded to 9.
StepWork linkBusinessToProperty();

}  // namespace conversor::reference
