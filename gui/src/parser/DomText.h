#pragma once
// What the parsers read of the engine's XML answers, in one place.

#include <QDomElement>
#include <QString>

namespace qx {
namespace parser {

// The text of the element's first child element of that name; empty when it
// has none.
inline QString childText(const QDomElement& element, const char* name)
{
    return element.firstChildElement(QLatin1String(name)).text();
}

} // namespace parser
} // namespace qx
