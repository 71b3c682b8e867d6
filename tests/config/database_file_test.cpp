#include <gtest/gtest.h>
#include <unistd.h>

#include "config/DatabaseFile.h"

using namespace conversor;

namespace {

// Every form of connection string the engine takes, resolved to the file it
// names on this machine, or to none (a server elsewhere, an alias).
TEST(DatabaseFile, EveryFormThatNamesAFileHereResolvesToIt) {
  char own[256] = {};
  ASSERT_EQ(::gethostname(own, sizeof own - 1), 0);
  const QString host = QString::fromLocal8Bit(own);
  struct Case {
    QString database;
    QString file;  // empty: no file of this machine
  };
  const Case cases[] = {
      {u"/data/town.fdb"_qs, u"/data/town.fdb"_qs},
      {u"town.fdb"_qs, u"town.fdb"_qs},  // the embedded engine's, from the working folder
      {u"localhost:/data/town.fdb"_qs, u"/data/town.fdb"_qs},
      {u"LocalHost/3050:/data/town.fdb"_qs, u"/data/town.fdb"_qs},
      {u"127.0.0.1/3082:/data/town.fdb"_qs, u"/data/town.fdb"_qs},
      {u"127.0.0.2:/data/town.fdb"_qs, u"/data/town.fdb"_qs},
      {u"localhost/gds_db:/data/town.fdb"_qs, u"/data/town.fdb"_qs},
      {u"[::1]:/data/town.fdb"_qs, u"/data/town.fdb"_qs},
      {u"[::1]/3050:/data/town.fdb"_qs, u"/data/town.fdb"_qs},
      {host + u":/data/town.fdb"_qs, u"/data/town.fdb"_qs},
      {host + u"/3050:/data/town.fdb"_qs, u"/data/town.fdb"_qs},
      {u"inet://127.0.0.1:3082//data/town.fdb"_qs, u"/data/town.fdb"_qs},
      {u"inet4://localhost:3082//data/town.fdb"_qs, u"/data/town.fdb"_qs},
      {u"inet6://[::1]:3082//data/town.fdb"_qs, u"/data/town.fdb"_qs},
      {u"inet://localhost//data/town.fdb"_qs, u"/data/town.fdb"_qs},
      {u"INET://127.0.0.1//data/town.fdb"_qs, u"/data/town.fdb"_qs},
      {u"inet://"_qs + host + u":3050//data/town.fdb"_qs, u"/data/town.fdb"_qs},
      {u"inet:///data/town.fdb"_qs, u"/data/town.fdb"_qs},  // no host: this machine's server
      {u"xnet:///data/town.fdb"_qs, u"/data/town.fdb"_qs},
      // Through a server, a relative name is an alias or the server's own.
      {u"localhost:town"_qs, {}},
      {u"inet://localhost/town"_qs, {}},
      {u"inet://town.fdb"_qs, {}},
      // Elsewhere.
      {u"192.0.2.7:/data/town.fdb"_qs, {}},
      {u"192.0.2.7/3050:/data/town.fdb"_qs, {}},
      {u"inet://192.0.2.7:3050//data/town.fdb"_qs, {}},
      {u"inet6://[2001:db8::7]:3050//data/town.fdb"_qs, {}},
      {u"server.invalid:/data/town.fdb"_qs, {}},
      {u"inet://server.invalid//data/town.fdb"_qs, {}},
      {u"localhost/3050:C:/QUENDARA/BANCOS/ZETRADADOS.FDB"_qs, {}},  // a Windows path is no file here
      {u"C:/QUENDARA/BANCOS/ZETRADADOS.FDB"_qs, {}},                 // a drive, not a host
  };
  for (const Case& c : cases) EXPECT_EQ(localDatabaseFile(c.database), c.file) << c.database.toStdString();
}

}  // namespace
