#pragma once

// The lookups a routine's rows make by a column that no index serves
// (Routine::lookupsAhead), resolved for every row of the run before the
// first: one pass over each table where each row would read it whole.

#include "routines/Routine.h"
#include "routines/frame/RowWalk.h"

namespace conversor {

// Resolves each lookup for the keys of the walk's rows and marks it
// resolved in the scope; a lookup that cannot be resolved (no key tables,
// a plan that is not one pass, a key the column refuses) is left to the
// rows, and the run says once, through options.notice, that its rows will
// read that table whole, and which index would serve them.
void resolveLookupsAhead(const Routine& routine, db::Connection& db, RunScope& scope, RowWalk& walk,
                         const RunOptions& options);

}  // namespace conversor
