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
Routine activityCodes();
Routine activityServiceLinks();
// `selvana`, one workbook row: the business A of the register, padded to 9,
// takes the property E, padded to 9.
Routine businessProperties();

// The correction index (`IndicedeCorrecao`), one row of the index workbook
// (year A, carried over the rows that leave it empty; month B as
// "JAN".."DEZ"; value C): the month becomes a new row of index 1 of company
// 1 in GR_INDICEDESDO, dated the first day of the month. A row whose B is no
// month is skipped. A month that the database refuses is listed as "Linha
// <r> recusada: <the engine's text>" and the run goes on. A C that is no
// number, and a month before any year, end the run. The run is one
// transaction.
Routine correctionIndex();

// The contact import (`Email`). The start reads the highest entry number of
// CADCONTATOS; each row of the contacts workbook (document B, name C,
// addresses D to G) whose document finds a client of `clientes` then adds
// a contact "02 - Folha de Pagamento" numbered on from it, the addresses
// joined by ";". A contact that the database refuses is listed like a
// refused month and keeps its number used. The run is one transaction.
Routine payrollContacts();

// The street sections: SecaoCurivaca sets the 2016 "ITBI" value of each
// listed section, Secoes the building factor of its 2015 and 2016 rows.
// Only existing sections change; none is created.
Routine itbiSectionValues();
Routine sectionBuildingFactors();

// The asset movement import (`AQTEV`), one workbook row: the asset whose tag
// number is in B (padded to 6) gets a movement "R" of 06.11.2018 with the
// value of E. A tag that finds no asset, or an empty B, skips the row.
Routine assetMovements();

}  // namespace conversor::reference
