#pragma once

// GLib's own declarations of the few calls the tests make to speak as libgsf
// does: the tests see the core's headers, not GLib's.

extern "C" {
using GPrintFunc = void (*)(const char* text);
GPrintFunc g_set_printerr_handler(GPrintFunc handler);
void g_printerr(const char* format, ...);
void g_log(const char* domain, int level, const char* format, ...);
}

namespace conversor::glib {
constexpr int kLevelWarning = 1 << 4;  // G_LOG_LEVEL_WARNING
}
