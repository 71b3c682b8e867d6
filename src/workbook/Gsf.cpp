#include "workbook/Gsf.h"

#include <mutex>

namespace conversor::gsf {

namespace {

thread_local std::string lastNote;

void keepNote(const gchar* text) {
  std::string note = text ? text : "";
  const std::size_t because = note.find("because : ");
  if (because != std::string::npos) note = note.substr(because + 10);
  while (!note.empty() && (note.back() == '\n' || note.back() == ' ')) note.pop_back();
  if (!note.empty()) lastNote = note;
}

void keepLog(const gchar*, GLogLevelFlags, const gchar* message, gpointer) { keepNote(message); }

}  // namespace

void initialise() {
  static std::once_flag once;
  std::call_once(once, [] {
    gsf_init();
    g_set_printerr_handler(keepNote);
    const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                                    G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG);
    for (const char* domain : {static_cast<const char*>(nullptr), "libgsf", "libgsf:msole", "libgsf:zip"})
      g_log_set_handler(domain, levels, keepLog, nullptr);
  });
}

const std::string& note() { return lastNote; }
void clearNote() { lastNote.clear(); }

}  // namespace conversor::gsf
