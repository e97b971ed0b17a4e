#pragma once
// Documents compared as trees: QDom writes attributes in hash order, so a
// test compares canonical texts instead of what save() gives. The canonical
// text of a node is its element name, its attributes sorted by name, its
// text and its children in order, on one line; text that is only white
// space between elements is left out.

#include <QDomDocument>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QMap>
#include <QString>

namespace qx {
namespace test {

inline QString domTree(const QDomNode& node)
{
    if (node.isNull())
        return QStringLiteral("(null)");
    if (node.isDocument())
        return domTree(node.toDocument().documentElement());
    if (node.isText() || node.isCDATASection())
        return node.nodeValue().toHtmlEscaped();
    if (!node.isElement())
        return QString();
    const QDomElement element = node.toElement();
    QMap<QString, QString> sorted;
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i)
        sorted.insert(attributes.item(i).nodeName(), attributes.item(i).nodeValue());
    QString text = QLatin1Char('<') + element.tagName();
    for (auto it = sorted.cbegin(); it != sorted.cend(); ++it)
        text += QStringLiteral(" %1=\"%2\"").arg(it.key(), it.value().toHtmlEscaped());
    QString inner;
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isText() && child.nodeValue().trimmed().isEmpty() && element.childNodes().count() > 1)
            continue;
        inner += domTree(child);
    }
    if (inner.isEmpty())
        return text + QStringLiteral("/>");
    return text + QLatin1Char('>') + inner + QStringLiteral("</") + element.tagName() + QLatin1Char('>');
}

// The canonical text of a document given as text; "(not XML)" when it does
// not parse.
inline QString domTree(const QString& xml)
{
    QDomDocument document;
    if (!document.setContent(xml))
        return QStringLiteral("(not XML)");
    return domTree(document);
}

} // namespace test
} // namespace qx
