#pragma once

// What libgsf says while a reader works, kept for the reader's own message.
// Free of GLib's headers, so that code which sees only the core can hold a
// capture.

#include <string>

namespace conversor::gsf {

// While one is alive, libgsf's complaints on this thread (g_warning,
// g_printerr) are kept as the note and stay off the terminal: the user gets
// our error naming the file instead, and a file that reads is not worth a
// warning. Messages of other threads, and of this one outside a capture, go
// on to the handlers that were installed before, which are back once the
// last capture of the process ends. Captures nest.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
};

// What libgsf last complained of on this thread under a capture, without its
// preamble. A new outermost capture starts with no note.
const std::string& note();
void clearNote();

}  // namespace conversor::gsf
