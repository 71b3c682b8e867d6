// libgsf speaks through GLib's process-wide handlers; a reader keeps only
// what is said on its own thread while it reads.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "GlibCalls.h"
#include "workbook/GsfNote.h"

namespace conversor {
namespace {

TEST(LibgsfMessages, OnlyTheCapturingThreadsAreKept) {
  testing::internal::CaptureStderr();
  {
    const gsf::Capture capture;
    std::thread([] {
      g_log(nullptr, glib::kLevelWarning, "%s", "warned on another thread");
      g_printerr("%s\n", "printed on another thread");
    }).join();
    g_log("libgsf", glib::kLevelWarning, "%s", "warned while reading");
    EXPECT_EQ(gsf::note(), "warned while reading");
    {
      const gsf::Capture nested;
      g_printerr("Unable to get child['a.xml'] for infile 'xl' because : %s\n", "Error incorrect zip header");
    }
    // Still under the outer capture: the inner one's end changed nothing.
    g_log(nullptr, glib::kLevelWarning, "%s", "warned after the nested capture");
    EXPECT_EQ(gsf::note(), "warned after the nested capture");
  }
  g_log(nullptr, glib::kLevelWarning, "%s", "warned after the capture");
  const std::string terminal = testing::internal::GetCapturedStderr();
  for (const char* shown : {"warned on another thread", "printed on another thread", "warned after the capture"})
    EXPECT_NE(terminal.find(shown), std::string::npos) << shown << " is missing from:\n" << terminal;
  for (const char* kept : {"warned while reading", "zip header", "nested"})
    EXPECT_EQ(terminal.find(kept), std::string::npos) << kept << " reached the terminal:\n" << terminal;

  // A new capture starts with nothing noted.
  const gsf::Capture next;
  EXPECT_EQ(gsf::note(), "");
}

}  // namespace
}  // namespace conversor
