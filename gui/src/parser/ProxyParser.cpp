/*
 * Streams through the answer and collects the usable proxy entries. The outer loop looks for
 * "proxy" at any depth, and the inner loop fills one entry from its direct children, in whatever
 * order they come.
 */
#include "parser/ProxyParser.h"

#include <QXmlStreamReader>

namespace qx {
namespace parser {

QList<core::Proxy> ProxyParser::parse(const QString& answer)
{
    QList<core::Proxy> proxies;
    QXmlStreamReader reader(answer);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != QLatin1String("proxy"))
            continue;
        core::Proxy proxy(true, false, QString(), 0, QString(), QString());
        // Stops at the closing tag of "proxy". This relies on readElementText consuming each child
        // up to its own end tag, unknown children included.
        while (reader.readNextStartElement()) {
            const QString name = reader.name().toString();
            const QString value = reader.readElementText(QXmlStreamReader::SkipChildElements);
            if (name == QLatin1String("host"))
                proxy.host = value;
            else if (name == QLatin1String("port"))
                proxy.port = value.trimmed().toInt();
            else if (name == QLatin1String("user"))
                proxy.user = value;
            else if (name == QLatin1String("password"))
                proxy.password = value;
        }
        // The engine answers an empty host when the system has no proxy.
        if (!proxy.host.isEmpty())
            proxies.append(proxy);
    }
    return proxies;
}

} // namespace parser
} // namespace qx
