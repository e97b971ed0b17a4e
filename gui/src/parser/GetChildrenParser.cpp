/*
 * Reads the engine's XML answers and writes their contents into tree items, or into the backup
 * options for targets. The three item readers share one path: the mode flags, placeholder name and
 * language are gathered once per call, isSkipped drops the nodes that give no item, and fill sets
 * the properties and adds any placeholder and version rows. Inclusion answers take another path,
 * matching uri nodes to items by position, so the order of the answer must be that of the rows or
 * list. Text answers go through a DOM, except the mail child list, which is streamed.
 */
#include "parser/GetChildrenParser.h"

#include "core/AppActionController.h"
#include "core/LanguageUtils.h"
#include "model/BackupOptionsModel.h"
#include "parser/DomText.h"

#include <QDateTime>
#include <QDomDocument>
#include <QThread>
#include <QXmlStreamReader>

namespace qx {
namespace parser {

using model::TreeItem;

namespace {

// What the modes make of the item elements of one call, worked out once.
struct Reading {
    bool listMode;
    bool withFiles;
    QString placeholderName;
    QString language;
};

// A file is read only in list mode or with files; nodes that are not
// elements (text, comments) describe no item.
bool isSkipped(const QDomElement& element, const Reading& reading)
{
    // toElement() gives a null element for a text or comment node, so this test must come before
    // anything is read from the node.
    if (element.isNull())
        return true;
    return !reading.listMode && !reading.withFiles && childText(element, "leaf") == QLatin1String("true");
}

// Reads a stamp such as "20240305T143000", which is 5 March 2024, 14:30:00, in local time since it
// names no zone. A stamp in another form is not filtered out here: it reaches the conversion as an
// invalid QDateTime.
QString displayDate(const QDomElement& element, const QString& language)
{
    const QDomElement date = element.firstChildElement(QStringLiteral("lastModification"));
    if (date.isNull())
        return QString();
    const QDateTime when = QDateTime::fromString(date.text(), QStringLiteral("yyyyMMdd'T'HHmmss"));
    return core::LanguageUtils::convertDateInLanguage(when, language);
}

// Fills the item from an element that is not a skipped leaf.
void fill(const QDomElement& element, TreeItem* item, const Reading& reading)
{
    const bool isFile = childText(element, "leaf") == QLatin1String("true");
    const bool hasChildren = childText(element, "hasChildren") == QLatin1String("true");
    // Exclusion needs an explicit "0", so an item whose element says nothing about it counts as
    // included. In list mode the flag stays false whatever the engine answers.
    const bool included = !reading.listMode && childText(element, "isIncluded") != QLatin1String("0");
    const QDomElement size = element.firstChildElement(QStringLiteral("size"));
    // Without a "versions" element this chain works on a null element and ends in an empty list,
    // so the loop below does nothing.
    const QDomNodeList versions = element.firstChildElement(QStringLiteral("versions")).childNodes();

    item->setId(childText(element, "id"));
    item->setName(childText(element, "name"));
    item->setIdParent(childText(element, "parent"));
    item->setUri(childText(element, "uri"));
    item->setDate(displayDate(element, reading.language));
    item->setIsFile(isFile);
    item->setSize(size.isNull() ? QString() : size.text());
    item->setIncluded(included);
    item->setChildren(hasChildren);

    // Taken before any row is added here. An item that already has rows, as one handed to
    // parseFSItem may, gets no placeholder beside them.
    const bool noRows = item->rowCount() == 0;
    // The first case trusts the engine's "hasChildren"; the second ignores it. With files on, a
    // folder without rows gets its placeholder even when "hasChildren" is "false", in list mode
    // too. With files off, list mode adds none.
    if ((hasChildren && noRows && !reading.listMode) || (reading.withFiles && noRows && !isFile)) {
        TreeItem* placeholder = new TreeItem(QStringLiteral("foo"), true);
        placeholder->setId(TreeItem::PLACEHOLDER_ID);
        placeholder->setName(reading.placeholderName);
        item->appendChild(placeholder);
    }
    // Versions come after the placeholder, so an item without rows that has children and two
    // versions ends with three rows, the placeholder first. Each version row carries the version's
    // text as its id and the placeholder id as its name; code that recognises placeholders must
    // therefore compare ids, not names.
    if (!reading.withFiles) {
        for (int i = 0; i < versions.count(); ++i) {
            TreeItem* version = new TreeItem(QList<QVariant>() << item->getName(), item, true);
            version->setName(TreeItem::PLACEHOLDER_ID);
            version->setId(versions.at(i).toElement().text());
            version->setChildItemType(TreeItem::ITEM_FILE);
            item->appendChild(version);
        }
    }
    item->setChildItemType(TreeItem::ITEM_FILE);
}

// The document's first element of that name, in document order.
QDomElement firstElement(const QString& xml, const QString& name)
{
    // The element returned outlives this local document: a QDom handle shares its node and keeps
    // the subtree below it alive. Callers should read downwards from it and not rely on its
    // parent.
    QDomDocument document;
    document.setContent(xml);
    const QDomElement root = document.documentElement();
    // A root of the wanted name is itself the first match in document order, so the search through
    // the whole tree can be left out.
    if (root.tagName() == name)
        return root;
    return document.elementsByTagName(name).item(0).toElement();
}

} // namespace

// The event is already a DOM element, so its "items" is looked up as a direct child instead of by
// searching a document. An event without it gives an empty list, as does one whose nodes are all
// skipped.
QList<TreeItem*> GetChildrenParser::parseReadChildren(const QDomElement& event, bool listMode, bool withFiles)
{
    QList<TreeItem*> items;
    const QDomElement list = event.firstChildElement(QStringLiteral("items"));
    if (list.isNull())
        return items;
    const Reading reading{
        listMode, withFiles,
        core::AppActionController::translate(QStringLiteral("QT_SYNC_IHM_PLEASE_WAIT_GENERAL")),
        core::LanguageUtils::interfaceLanguage()};
    for (QDomNode node = list.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (isSkipped(element, reading))
            continue;
        TreeItem* item = new TreeItem(childText(element, "name"), !listMode);
        fill(element, item, reading);
        items.append(item);
    }
    return items;
}

void GetChildrenParser::parseFS(TreeItem* parent, QString xml, bool listMode, bool withFiles)
{
    const QDomElement list = firstElement(xml, QStringLiteral("items"));
    if (list.isNull())
        return;
    const Reading reading{listMode, withFiles, TreeItem::PLACEHOLDER_ID,
                          core::LanguageUtils::interfaceLanguage()};
    for (QDomNode node = list.firstChild(); !node.isNull(); node = node.nextSibling()) {
        // A long answer lets the process's other threads run between items.
        QThread::yieldCurrentThread();
        const QDomElement element = node.toElement();
        if (isSkipped(element, reading))
            continue;
        // Named, so that a tree over these rows shows its items; a list's
        // rows are built without a check box, which data() would show.
        TreeItem* item = new TreeItem(childText(element, "name"), !listMode);
        fill(element, item, reading);
        parent->appendChild(item);
    }
}

// Does for one existing item what parseFS does for new ones. The caller's item gets its check box
// setting here because it was constructed elsewhere, and only after the skip test, so that a
// skipped file leaves it untouched.
void GetChildrenParser::parseFSItem(const QDomNode& node, TreeItem* item, bool listMode, bool withFiles)
{
    const Reading reading{listMode, withFiles, TreeItem::PLACEHOLDER_ID,
                          core::LanguageUtils::interfaceLanguage()};
    const QDomElement element = node.toElement();
    if (isSkipped(element, reading))
        return;
    item->setCheckable(!listMode);
    fill(element, item, reading);
}

namespace {

// One uri element of an inclusion answer onto its item.
void applyInclusion(const QDomElement& uri, TreeItem* target)
{
    // A missing attribute reads as an empty string and so counts as false; a node that is not an
    // element therefore clears both states on its target.
    const bool included = uri.attribute(QStringLiteral("included")) == QLatin1String("true");
    const bool childrenIncluded = uri.attribute(QStringLiteral("hasChildrenIncluded")) == QLatin1String("true");
    const bool childrenExcluded = uri.attribute(QStringLiteral("hasChildrenExcluded")) == QLatin1String("true");
    TreeItem::child_include_state_t state = TreeItem::CHILDREN_NONE;
    // Either flag about the children outweighs the item's own state. With included "true" and
    // hasChildrenExcluded "true" the item is included but its children are mixed; only without
    // both flags does its own state decide between all and none.
    if (childrenIncluded || childrenExcluded)
        state = TreeItem::CHILDREN_MIXED;
    else if (included)
        state = TreeItem::CHILDREN_ALL_SAME;
    target->setIncluded(included);
    target->setChildrenIncluded(state);
}

} // namespace

// Outside children mode every uri is applied to the same item, so the last one in the answer
// decides.
void GetChildrenParser::parseUriInclusionStateFS(TreeItem* item, QString xml, bool childrenMode, int firstRow)
{
    const QDomElement uris = firstElement(xml, QStringLiteral("uris"));
    if (uris.isNull())
        return;
    // Sibling by sibling: a node list answers its length and its i-th node
    // by walking the children again, which a long answer pays per row.
    int i = 0;
    for (QDomNode node = uris.firstChild(); !node.isNull(); node = node.nextSibling(), ++i) {
        TreeItem* target = item;
        // With firstRow 20 the third uri (i = 2) belongs to row 22. The counter advances for rows
        // that are missing too, which keeps the later uris on their own rows.
        if (childrenMode)
            target = dynamic_cast<TreeItem*>(item->child(firstRow + i, 0));
        if (target != nullptr)
            applyInclusion(node.toElement(), target);
    }
}

// Stops at the end of the shorter side. A null entry in the list uses up its uri, so callers can
// leave a gap without shifting the items behind it.
void GetChildrenParser::parseUriInclusionStateFS(const QList<TreeItem*>& items, QString xml)
{
    const QDomElement uris = firstElement(xml, QStringLiteral("uris"));
    if (uris.isNull())
        return;
    int i = 0;
    for (QDomNode node = uris.firstChild(); !node.isNull() && i < items.size(); node = node.nextSibling(), ++i)
        if (items.at(i) != nullptr)
            applyInclusion(node.toElement(), items.at(i));
}

// A "targets" element that is present but empty still reaches setTargets, with an empty list; only
// a missing element leaves the options alone.
void GetChildrenParser::parseIncludeExcludeTargetUriFS(QSharedPointer<model::BackupOptionsModel> options, QString xml)
{
    const QDomElement targets = firstElement(xml, QStringLiteral("targets"));
    if (targets.isNull() || options.isNull())
        return;
    options->setTargets(targets.childNodes());
}

// Streams the text, so rows appended before a syntax error stay. The item's id is compared
// throughout the loop and replaced only after it: with id "7" and folders whose parents are "7",
// "7" and "9", two rows are added and the id then becomes "9".
void GetChildrenParser::parseFile(TreeItem* item, QString xml)
{
    QString lastParent;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != QLatin1String("child"))
            continue;
        const QXmlStreamAttributes a = reader.attributes();
        if (a.value(QLatin1String("itemtype")) != QLatin1String("ITEM_FOLDER"))
            continue;
        // Noted before the comparison, so folders that belong to another parent count for the
        // final id as well.
        lastParent = a.value(QLatin1String("idParent")).toString();
        if (lastParent != item->getId())
            continue;
        const QString name = a.value(QLatin1String("name")).toString();
        TreeItem* folder = new TreeItem(name, true);
        folder->setId(a.value(QLatin1String("id")).toString());
        folder->setIdParent(lastParent);
        folder->setName(name);
        folder->setChildItemType(mapItemType(a.value(QLatin1String("childType")).toString()));
        folder->setIncluded(false);
        folder->setChildrenIncluded(TreeItem::CHILDREN_NONE);
        folder->setChildren(false);
        item->appendChild(folder);
    }
    // An empty parent id, from no folder at all or from a last folder without the attribute, must
    // not wipe the item's id.
    if (!lastParent.isEmpty())
        item->setId(lastParent);
}

// The order of the table decides, not the position in the word: one holding "ITEM_TASK" and then
// "ITEM_FILE" gives ITEM_FILE. The match needs the whole table text, so "ITEM_NOTE" without its S
// gives ITEM_UNKNOWN.
unsigned long mapItemType(QString word)
{
    static const struct {
        const char* text;
        unsigned long code;
    } kTypes[] = {
        {"ITEM_BOOKMARK", TreeItem::ITEM_BOOKMARK}, {"ITEM_CALENDAR", TreeItem::ITEM_CALENDAR},
        {"ITEM_CONTACT", TreeItem::ITEM_CONTACT},   {"ITEM_FILE", TreeItem::ITEM_FILE},
        {"ITEM_FOLDER", TreeItem::ITEM_FOLDER},     {"ITEM_MAIL", TreeItem::ITEM_MAIL},
        {"ITEM_NOTES", TreeItem::ITEM_NOTE},        {"ITEM_POST", TreeItem::ITEM_POST},
        {"ITEM_TASK", TreeItem::ITEM_TASK},
    };
    for (const auto& type : kTypes) {
        if (word.contains(QLatin1String(type.text)))
            return type.code;
    }
    return TreeItem::ITEM_UNKNOWN;
}

} // namespace parser
} // namespace qx
