#pragma once

#include "routines/Routine.h"

namespace conversor::reference {

// The correction index, one row of the index workbook (year A, carried over
// the rows that leave it empty; month B as "JAN".."DEZ"; value C): the month
// becomes a new row of index 1 of company 1 in GR_INDICEDESDO, dated the
// first day of the month. A row whose B is no month is skipped. A month that
// the database refuses is listed as "Linha <r> recusada: <the engine's
// text>" and the run goes on. A C that is no number, and a month before any
// year, end the run. Meant for a run that is one transaction.
StepWork appendIndexValue();

// The contact import. The start step reads the highest entry number of
// CADCONTATOS; each row of the contacts workbook (document B, name C,
// addresses D to G) whose document finds a client of `clientes` then adds
// a contact "02 - Folha de Pagamento" numbered on from it, the addresses
// joined by ";". A contact that the database refuses is listed like a
// refused month and keeps its number used. Meant for a run that is one
// transaction.
StepWork startContacts();
StepWork addContact();

}  // namespace conversor::reference
