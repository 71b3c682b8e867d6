#pragma once

// Which file on this machine a connection string names, so that a run can
// refuse to write over its own database, however the database is named.

#include <QString>

namespace conversor {

// The file on this machine that `database` names, as the engine reads the
// name: a plain path (the embedded engine; a relative one is relative to
// the working folder), or an absolute path on a server of this machine in
// any of the engine's forms ("localhost:/p", "127.0.0.1/3050:/p",
// "[::1]:/p", "inet://127.0.0.1:3050//p", "inet4://localhost//p",
// "inet:///p", "xnet://p"). A server is on this machine when its host is
// empty, "localhost", a loopback address, this machine's own name or
// address, or a name that resolves to one of them (a lookup the connection
// would make anyway). Empty for a server elsewhere, and for a relative name
// through a server (an alias, or a path of the server's own working folder,
// neither known here). The path is returned as spelled: compare it as a
// file (sameFile), not as text.
QString localDatabaseFile(const QString& database);

}  // namespace conversor
