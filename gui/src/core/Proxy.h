#pragma once
// A proxy setting as a plain value: used, detected automatically, host,
// port, user and password. Copied freely.

#include <QString>

namespace qx {
namespace core {

class Proxy {
  public:
    Proxy(bool useProxy, bool automatic, const QString& host, int port, const QString& user,
          const QString& password)
        : useProxy(useProxy), automatic(automatic), host(host), port(port), user(user), password(password)
    {
    }

    bool useProxy;
    bool automatic;
    QString host;
    int port;
    QString user;
    QString password;
};

} // namespace core
} // namespace qx
