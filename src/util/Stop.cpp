/*
 * Keeps one watched flag per thread, which StopWatch objects swap in and out and checkStop() turns
 * into a Stopped exception.
 */
#include "util/Stop.h"

#include <QCoreApplication>

namespace conversor {

namespace {

struct Texts {
  Q_DECLARE_TR_FUNCTIONS(Stop)
};

thread_local const std::atomic<bool>* watched = nullptr;

}  // namespace

Stopped::Stopped() : Error(Texts::tr("Stopped by the user")) {}

StopWatch::StopWatch(const std::atomic<bool>* flag) : previous_(watched) { watched = flag; }

// Correct only if watches end in reverse order of their start.
StopWatch::~StopWatch() { watched = previous_; }

void checkStop() {
  if (watched != nullptr && watched->load(std::memory_order_relaxed)) throw Stopped();
}

}  // namespace conversor
