#pragma once

// The commands of the command line. Each takes the words after its name
// and returns the exit status; UsageError for words it cannot take, Error
// for what stops it before it does anything.

#include <QStringList>

namespace conversor::cli {

int commandRun(const QStringList& args);
int commandRuns(const QStringList& args);
int commandUndo(const QStringList& args);
int commandList();
int commandInitDb(const QStringList& args);
int commandCells(const QStringList& args);

}  // namespace conversor::cli
