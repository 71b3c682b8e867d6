#pragma once

// The words of a command: options with values, and the options that name
// the database, which run and runs share. Each throws UsageError on a word
// it cannot take.

#include <QString>
#include <QStringList>

#include "config/Settings.h"

namespace conversor {
struct Routine;
}

namespace conversor::cli {

// The value after the option args[i]; i moves onto it.
QString takeValue(const QStringList& args, int& i);
// A value above zero.
int positiveNumber(const QStringList& args, int& i);
// A count that may be zero (--max-errors 0: no limit).
int countOf(const QStringList& args, int& i);

// The routine of that name, or a UsageError listing the known ones.
const Routine& routineNamed(const QString& name);

struct DatabaseOptions {
  QString config, database, user, role, charset;

  // Takes args[i] (and its value) when it is one of these options.
  bool take(const QStringList& args, int& i);
  // The settings read (their warnings written to stderr), overridden by
  // the options given; Error on a file that cannot be read.
  Settings settings() const;
};

}  // namespace conversor::cli
