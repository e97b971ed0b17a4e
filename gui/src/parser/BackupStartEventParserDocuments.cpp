// The list documents of the backup requests: dropped files and id lists.
#include "parser/BackupStartEventParser.h"

#include <QDomDocument>
#include <QDomElement>

namespace qx {
namespace parser {

namespace {

// A path an XML text carries unchanged to the engine, which trims each
// text: no control character (not allowed in XML, or changed by its line
// ending rules) and no blank at the end.
bool survivesAsText(const QString& path)
{
    for (const QChar c : path)
        if (c.unicode() < 0x20)
            return false;
    return !path.endsWith(QLatin1Char(' '));
}

// What stands for a dropped address in the request; null for an address
// that is no local file.
QString droppedValue(const QUrl& url)
{
    if (!url.isLocalFile())
        return QString();
    const QString host = url.host();
    if (!host.isEmpty() && host != QLatin1String("localhost"))
        return QString();
    // The name's own bytes: a file name need not be UTF-8, and the decoded
    // forms of QUrl replace what is not.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toUtf8());
    if (bytes.isEmpty())
        return QString();
    QString path = QString::fromUtf8(bytes);
    if (path.toUtf8() == bytes) {
        // The root keeps its "/": the engine takes the root for itself.
        if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        if (survivesAsText(path))
            return path;
    }
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

QString escapedId(const QString& id)
{
    return QStringLiteral("<id>") + id.toHtmlEscaped() + QStringLiteral("</id>");
}

} // namespace

QString BackupStartEventParser::serializeDroppedItems(const QList<QUrl>& urls, const QStringList& storedNames)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("dropped_uris"));
    document.appendChild(root);
    for (int i = 0; i < urls.size(); ++i) {
        const QString value = droppedValue(urls.at(i));
        if (value.isNull())
            continue;
        QDomElement uri = document.createElement(QStringLiteral("uri"));
        uri.appendChild(document.createTextNode(value));
        const QString stored = storedNames.value(i);
        if (!stored.isEmpty())
            uri.setAttribute(QStringLiteral("storedName"), stored);
        root.appendChild(uri);
    }
    return document.toString(1);
}

QStringList BackupStartEventParser::droppedValues(const QList<QUrl>& urls)
{
    QStringList values;
    for (const QUrl& url : urls) {
        const QString value = droppedValue(url);
        if (!value.isNull())
            values << value;
    }
    return values;
}

QString BackupStartEventParser::serializeReadItemRequest(QStringList ids, const QString& name)
{
    QString text = QLatin1Char('<') + name + QLatin1Char('>');
    for (const QString& id : ids)
        text += escapedId(id);
    return text + QStringLiteral("</") + name + QLatin1Char('>');
}

QString BackupStartEventParser::serializeReadItemRequestAndGetStatus(const QDomElement& event, QString& status)
{
    QString id;
    if (!event.isNull()) {
        id = event.firstChildElement(QStringLiteral("id")).text();
        status = event.firstChildElement(QStringLiteral("status")).text();
    }
    return QStringLiteral("<children>") + escapedId(id) + QStringLiteral("</children>");
}

QString BackupStartEventParser::extractVersionnedId(const QDomElement& element)
{
    QStringList ids;
    const QDomElement item = element.firstChildElement(QStringLiteral("item"));
    if (!item.isNull()) {
        const QDomElement versions = item.firstChildElement(QStringLiteral("versions"));
        for (QDomNode node = versions.firstChild(); !node.isNull(); node = node.nextSibling())
            ids << node.toElement().text();
    }
    return serializeReadItemRequest(ids, QStringLiteral("children"));
}

} // namespace parser
} // namespace qx
