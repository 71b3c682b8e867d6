/*
 * Turns the words of a command into values, routines and connection settings. The helpers share
 * the caller's index: each moves it onto the value it consumed, so the caller's loop then steps to
 * the next option. Words that do not fit end in a UsageError.
 */
#include "cli/Arguments.h"

#include "cli/Console.h"
#include "routines/Routine.h"

namespace conversor::cli {

// With the words "--user ANA" and i at 0, returns ANA and leaves i at 1. The next word is taken as
// it is, even when it begins with dashes.
QString takeValue(const QStringList& args, int& i) {
  const QString option = args[i];
  if (i + 1 >= args.size()) throw UsageError(Cli::tr("%1 needs a value").arg(option));
  return args[++i];
}

int positiveNumber(const QStringList& args, int& i) {
  // Kept before takeValue() moves i, so that the error names the option and not its value.
  const QString option = args[i];
  bool ok = false;
  const int value = takeValue(args, i).toInt(&ok);
  // toInt also reports failure for a number too large for an int.
  if (!ok || value <= 0) throw UsageError(Cli::tr("%1 takes a positive number").arg(option));
  return value;
}

int countOf(const QStringList& args, int& i) {
  const QString option = args[i];
  bool ok = false;
  const int value = takeValue(args, i).toInt(&ok);
  if (!ok || value < 0) throw UsageError(Cli::tr("%1 takes a number, 0 or more").arg(option));
  return value;
}

const Routine& routineNamed(const QString& name) {
  const Routine* routine = findRoutine(name);
  if (routine == nullptr) {
    QStringList known;
    for (const Routine& r : allRoutines()) known << latin1(r.name);
    throw UsageError(Cli::tr("Unknown routine %1. Known routines: %2").arg(name, known.join(u", ")));
  }
  return *routine;
}

// On false i has not moved, so the caller can try the same word as another option.
bool DatabaseOptions::take(const QStringList& args, int& i) {
  const QString& a = args[i];
  if (a == u"--config") config = takeValue(args, i);
  else if (a == u"--database") database = takeValue(args, i);
  else if (a == u"--user") user = takeValue(args, i);
  else if (a == u"--role") role = takeValue(args, i);
  else if (a == u"--charset") charset = takeValue(args, i);
  else return false;
  return true;
}

Settings DatabaseOptions::settings() const {
  Settings settings = Settings::load(config);
  for (const QString& warning : settings.warnings) writeErr(warning);
  // An empty value counts as not given and leaves the file's setting in place.
  if (!database.isEmpty()) settings.connection.database = database;
  if (!user.isEmpty()) settings.connection.user = user;
  if (!role.isEmpty()) settings.connection.role = role;
  if (!charset.isEmpty()) settings.connection.charset = charset;
  // Checked last, on the connection as the options have left it.
  Settings::checkCredentials(settings.connection);
  return settings;
}

}  // namespace conversor::cli
