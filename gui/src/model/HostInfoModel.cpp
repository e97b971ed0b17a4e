/*
 * Copies identifiers out of an engine start event by walking it with QDom, where a missing element
 * is a null one whose text is empty.
 */
#include "model/HostInfoModel.h"

#include <QDomElement>

namespace qx {
namespace model {

HostInfoModel::HostInfoModel() = default;

HostInfoModel::~HostInfoModel() = default;

void HostInfoModel::loadInfo(const QDomElement& event)
{
    const QDomElement start = event.firstChildElement(QStringLiteral("start"));
    const QDomElement roots = start.firstChildElement(QStringLiteral("roots"));
    // A null "start" yields a null "roots", so this one test covers both.
    if (roots.isNull())
        return;
    const QDomElement dao = roots.firstChildElement(QStringLiteral("dao"));
    if (!dao.isNull() && dao.attribute(QStringLiteral("type")) == QLatin1String("FILE")) {
        localDao = dao.firstChildElement(QStringLiteral("local")).text();
        hostDao = dao.firstChildElement(QStringLiteral("host")).text();
        deviceDao = dao.firstChildElement(QStringLiteral("device")).text();
    }
    // This "host" sits directly under "start"; the one inside "dao" is a tree identifier instead.
    const QDomElement host = start.firstChildElement(QStringLiteral("host"));
    if (!host.isNull())
        currentHostId = host.firstChildElement(QStringLiteral("property")).text();
}

} // namespace model
} // namespace qx
