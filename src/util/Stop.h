#pragma once

// A request to stop the work in hand: a flag set by a signal handler or by
// another thread (the window's), read by the work itself at points where
// stopping leaves nothing half done: between rows, and while a workbook is
// read.

#include <atomic>

#include "util/Error.h"

namespace conversor {

// The work ended because the user asked it to stop: "Stopped by the user".
class Stopped : public Error {
 public:
  Stopped();
};

// While one lives, checkStop() on its thread reads `flag` (null: nothing
// to read). They nest; the innermost rules.
class StopWatch {
 public:
  explicit StopWatch(const std::atomic<bool>* flag);
  ~StopWatch();
  StopWatch(const StopWatch&) = delete;
  StopWatch& operator=(const StopWatch&) = delete;

 private:
  const std::atomic<bool>* previous_;
};

// Throws Stopped when this thread's flag is set.
void checkStop();

}  // namespace conversor
