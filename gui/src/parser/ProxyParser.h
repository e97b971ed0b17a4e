#pragma once
// Reads the engine's proxy answer (qxAPP_GetProxySetting): one Proxy per
// "proxy" element, from its child elements host, port (decimal), user and
// password, each marked as used and not automatic. An element whose host is
// empty (the system has no proxy) gives none, whatever else it holds. An
// answer without a "proxy" element, or one that is not XML, gives the empty
// list.

#include "core/Proxy.h"

#include <QList>
#include <QString>

namespace qx {
namespace parser {

class ProxyParser {
  public:
    static QList<core::Proxy> parse(const QString& answer);

  private:
    ProxyParser() = delete;
};

} // namespace parser
} // namespace qx
