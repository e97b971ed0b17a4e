/*
 * Turns one engine event into a plain damage record, taking the attributes of its first
 * "exception" child and that element's trimmed text.
 */
#include "core/StoreDamage.h"

namespace qx {
namespace core {

StoreDamage StoreDamage::fromEvent(const QDomElement& event)
{
    StoreDamage found;
    if (event.attribute(QStringLiteral("type")) != QLatin1String("exception"))
        return found;
    const QDomElement exception = event.firstChildElement(QStringLiteral("exception"));
    found.store = exception.attribute(QStringLiteral("store"));
    // isNull() looks at the store alone, so the other fields are not filled without one.
    if (found.store.isEmpty())
        return found;
    found.damage = exception.attribute(QStringLiteral("damage"));
    found.path = exception.attribute(QStringLiteral("path"));
    found.item = exception.attribute(QStringLiteral("item"));
    found.code = exception.attribute(QStringLiteral("code"));
    found.text = exception.text().trimmed();
    bool read = false;
    const qint64 count = exception.attribute(QStringLiteral("count")).toLongLong(&read);
    // -1 stands for no usable count: "2" gives 2, while a missing attribute, "x" or "-3" gives -1.
    found.count = read && count >= 0 ? count : -1;
    return found;
}

} // namespace core
} // namespace qx
