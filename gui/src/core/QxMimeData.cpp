/*
 * Writes the id list as compact JSON under one mime type and reads it back through one parser,
 * whichever kind of mime data holds it.
 */
#include "core/QxMimeData.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace qx {
namespace core {

const QString QxMimeData::IDS_MIME_TYPE = QStringLiteral("text/id-list");

void QxMimeData::setIds(const QStringList& ids)
{
    // An empty list is stored as "[]".
    setData(IDS_MIME_TYPE, QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

bool QxMimeData::hasIds() const
{
    return hasFormat(IDS_MIME_TYPE);
}

QStringList QxMimeData::ids() const
{
    return idsOf(*this);
}

QStringList QxMimeData::idsOf(const QMimeData& data)
{
    QStringList ids;
    // Absent id data parses to a null document, which is no array.
    const QJsonDocument document = QJsonDocument::fromJson(data.data(IDS_MIME_TYPE));
    if (!document.isArray())
        return ids;
    for (const QJsonValue& value : document.array()) {
        // Other values are skipped: ["a",1,"b"] gives "a" and "b".
        if (value.isString())
            ids << value.toString();
    }
    return ids;
}

} // namespace core
} // namespace qx
