#pragma once

// What a run that ended by an error tells its operator about going on.

#include <QString>
#include <QStringList>

#include "db/Database.h"
#include "routines/RunOptions.h"

namespace conversor {
struct Routine;
}

namespace conversor::cli {

struct HintContext {
  const Routine& routine;
  const QString& workbook;
  bool useLog;
  bool stopped;  // the user asked the run to stop
  const db::ConnectionSettings& connection;
};

// The lines after the error's own: how to go on, or why no row can be
// named to go on from. None after a dry run, which kept nothing.
QStringList hintsAfter(const RunError& error, const HintContext& context);

}  // namespace conversor::cli
