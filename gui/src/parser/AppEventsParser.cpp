/*
 * Builds a temporary DOM from the event text and reads one root attribute; a caller sees failure
 * only as an empty result.
 */
#include "parser/AppEventsParser.h"

#include <QDomDocument>

namespace qx {
namespace parser {

QString AppEventsParser::parseLogicalVolumeEvent(const QString& text)
{
    QDomDocument document;
    if (!document.setContent(text))
        return QString();
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("event"))
        return QString();
    return root.attribute(QStringLiteral("path"));
}

} // namespace parser
} // namespace qx
