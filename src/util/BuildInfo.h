#pragma once

// Which build the programs are: the version and the commit they were built
// from. Kept out of the core library, so that a new commit relinks only the
// programs that show it.

namespace conversor {

const char* buildVersion();
// The short commit id, or "unknown" for a build outside a git checkout.
const char* buildCommit();

}  // namespace conversor
