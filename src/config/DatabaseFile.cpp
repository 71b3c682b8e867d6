#include "config/DatabaseFile.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QStringList>
#include <cstring>
#include <memory>

namespace conversor {

namespace {

bool loopbackOrAny(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const in_addr_t ip = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
    return ip >> 24 == 127 || ip == INADDR_ANY;
  }
  if (address->sa_family == AF_INET6) {
    const in6_addr& ip = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&ip) || IN6_IS_ADDR_UNSPECIFIED(&ip)) return true;
    return IN6_IS_ADDR_V4MAPPED(&ip) && ip.s6_addr[12] == 127;
  }
  return false;
}

bool sameAddress(const sockaddr* a, const sockaddr* b) {
  if (a->sa_family != b->sa_family) return false;
  if (a->sa_family == AF_INET)
    return reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in*>(b)->sin_addr.s_addr;
  if (a->sa_family == AF_INET6)
    return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr,
                       &reinterpret_cast<const sockaddr_in6*>(b)->sin6_addr, sizeof(in6_addr)) == 0;
  return false;
}

bool ownAddress(const sockaddr* address) {
  if (loopbackOrAny(address)) return true;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owned(list, &::freeifaddrs);
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next)
    if (i->ifa_addr != nullptr && sameAddress(i->ifa_addr, address)) return true;
  return false;
}

// Whether a server named `host` (a name or an address, IPv6 in brackets or
// not) runs on this machine.
bool onThisMachine(QString host) {
  if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
  if (host.isEmpty()) return true;  // the engine's own default: this machine
  if (host.compare(u"localhost", Qt::CaseInsensitive) == 0 || host.endsWith(u".localhost", Qt::CaseInsensitive))
    return true;
  char own[256] = {};
  if (::gethostname(own, sizeof own - 1) == 0 && host.compare(QString::fromLocal8Bit(own), Qt::CaseInsensitive) == 0)
    return true;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0) return false;
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(found, &::freeaddrinfo);
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next)
    if (ownAddress(a->ai_addr)) return true;
  return false;
}

// A node's host without its port or service: "host:3050" in the URL form,
// "host/3050" in the other; an IPv6 address keeps its brackets.
QString hostOf(const QString& node, QChar portSeparator) {
  const qsizetype from = node.startsWith(u'[') ? node.indexOf(u']') : 0;
  const qsizetype port = node.indexOf(portSeparator, from < 0 ? 0 : from);
  return port < 0 ? node : node.left(port);
}

// A path on a server of this machine names a file here only when absolute:
// a relative one is an alias, or is read from the server's own folder.
QString serverFile(const QString& host, const QString& path) {
  if (!path.startsWith(u'/') || !onThisMachine(host)) return {};
  return path;
}

}  // namespace

QString localDatabaseFile(const QString& database) {
  // "protocol://[host[:port]/]path", in the engine's URL form.
  for (const char* protocol : {"inet://", "inet4://", "inet6://", "wnet://", "xnet://"}) {
    const QLatin1StringView prefix(protocol);
    if (!database.startsWith(prefix, Qt::CaseInsensitive)) continue;
    const QString rest = database.mid(prefix.size());
    // XNET is this machine's shared memory: it names no host.
    if (prefix.startsWith(u"xnet")) return serverFile({}, rest);
    const qsizetype slash = rest.indexOf(u'/');
    // Without a host ("inet:///p", "inet://alias") the server is this machine's.
    if (slash <= 0) return serverFile({}, rest);
    return serverFile(hostOf(rest.left(slash), u':'), rest.mid(slash + 1));
  }
  // "host[/port]:path", "[::1][/port]:path"; anything else is a path.
  const qsizetype hostEnd = database.startsWith(u'[') ? database.indexOf(u']') : 0;
  const qsizetype colon = hostEnd < 0 ? -1 : database.indexOf(u':', hostEnd);
  if (colon <= 0 || colon == database.size() - 1) return database;
  const QString host = hostOf(database.left(colon), u'/');
  // "C:/..." is a drive, not a host: that file is on a Windows server.
  if (host.size() == 1 && host[0].isLetter()) return {};
  return serverFile(host, database.mid(colon + 1));
}

}  // namespace conversor
