#include "workbook/Gsf.h"

#include <cstdio>
#include <iterator>
#include <mutex>

namespace conversor::gsf {

namespace {

thread_local std::string lastNote;
thread_local int captureDepth = 0;

// GLib's handlers are process-wide; ours are installed while any thread
// reads, and pass on whatever is not the reading thread's.
// Some of libgsf's warnings come with no domain.
constexpr const char* kDomains[] = {nullptr, "libgsf", "libgsf:msole", "libgsf:zip"};
constexpr auto kLevels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                                     G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG);

std::mutex handlersMutex;
// Under handlersMutex.
int liveCaptures = 0;
guint logHandlers[std::size(kDomains)] = {};
GPrintFunc previousPrinterr = nullptr;

void keepNote(const gchar* text) {
  std::string note = text ? text : "";
  const std::size_t because = note.find("because : ");
  if (because != std::string::npos) note = note.substr(because + 10);
  while (!note.empty() && (note.back() == '\n' || note.back() == ' ')) note.pop_back();
  if (!note.empty()) lastNote = note;
}

void captureLog(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  if (captureDepth > 0) return keepNote(message);
  // GLib cannot say which handler a domain had before; only the readers give
  // libgsf's domains one, so the default handler is where the message went.
  g_log_default_handler(domain, level, message, nullptr);
}

void capturePrinterr(const gchar* text) {
  if (captureDepth > 0) return keepNote(text);
  GPrintFunc to = nullptr;
  {
    const std::lock_guard lock(handlersMutex);
    to = previousPrinterr;
  }
  if (to) {
    to(text);
  } else if (text) {
    // What GLib does with no handler set.
    std::fputs(text, stderr);
    std::fflush(stderr);
  }
}

}  // namespace

void initialise() {
  static std::once_flag once;
  std::call_once(once, [] { gsf_init(); });
}

Capture::Capture() {
  if (captureDepth++ == 0) lastNote.clear();
  const std::lock_guard lock(handlersMutex);
  if (liveCaptures++ > 0) return;
  for (std::size_t i = 0; i < std::size(kDomains); ++i)
    logHandlers[i] = g_log_set_handler(kDomains[i], kLevels, captureLog, nullptr);
  previousPrinterr = g_set_printerr_handler(capturePrinterr);
}

Capture::~Capture() {
  --captureDepth;
  const std::lock_guard lock(handlersMutex);
  if (--liveCaptures > 0) return;
  for (std::size_t i = 0; i < std::size(kDomains); ++i) g_log_remove_handler(kDomains[i], logHandlers[i]);
  // A printerr handler set by someone else meanwhile stays: it took over from ours.
  const GPrintFunc replaced = g_set_printerr_handler(previousPrinterr);
  if (replaced != capturePrinterr) g_set_printerr_handler(replaced);
}

const std::string& note() { return lastNote; }
void clearNote() { lastNote.clear(); }

}  // namespace conversor::gsf
