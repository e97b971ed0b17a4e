/*
 * Copies space figures from engine XML into a model or into the caller's pair, keeping no state
 * between calls.
 */
#include "parser/DeviceCapacityParser.h"

#include "model/BackupOptionsModel.h"

#include <QDomDocument>

namespace qx {
namespace parser {

void DeviceCapacityParser::parse(model::BackupOptionsModel* options, const QString& answer)
{
    // The text search is a cheap filter; whether "engine" really is the document's element shows
    // only after the XML is read.
    if (options == nullptr || !answer.contains(QLatin1String("engine")))
        return;
    // QDom keeps what it read before a fault: a cut answer reads nothing.
    QDomDocument document;
    if (!document.setContent(answer))
        return;
    // The child's name is not checked: whichever element comes first supplies the attributes.
    const QDomElement device = document.firstChildElement(QStringLiteral("engine")).firstChild().toElement();
    if (device.isNull())
        return;
    options->setDeviceCapacity(device.attribute(QStringLiteral("capacity")).toULongLong());
    options->setDeviceFreeSpace(device.attribute(QStringLiteral("free")).toULongLong());
}

void DeviceCapacityParser::parseAccountSpace(const QDomElement& event, QPair<qint64, qint64>& space,
                                             core::lastRequestType_t kind)
{
    if (event.isNull() || kind != core::REQ_ONLINE_SPACE)
        return;
    // A missing child yields empty text, so the old figure is replaced by 0, not kept.
    space.first = event.firstChildElement(QStringLiteral("usedonlinespace")).text().trimmed().toLongLong();
    space.second = event.firstChildElement(QStringLiteral("totalonlinespace")).text().trimmed().toLongLong();
}

} // namespace parser
} // namespace qx
