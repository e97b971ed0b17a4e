/*
 * Feeds synchronization events, one XML text per call, into the model. parseEvent picks a handler
 * by the root's tag, and the handler examines the full text again. Two static values link separate
 * calls: a maximum event fixes the type under which later progress and item events are reported,
 * and a start event that names a part decides how the end is reported. Events therefore have to
 * arrive in the order start, maximum, then progress and items. The statics are shared by all
 * models.
 */
#include "parser/SyncStartEventParser.h"

#include "core/AppActionController.h"
#include "parser/DomText.h"

#include <QDomDocument>
#include <QDomElement>

namespace qx {
namespace parser {

model::SSEP_syncType_t SyncStartEventParser::syncType_ = model::SSEP_syncType_t(0);
bool SyncStartEventParser::isSync_ = false;

namespace {

// An item whose masked action code equals this is not passed to the model.
const int kIgnoredAction = 16;

QDomElement rootOf(const QString& text)
{
    QDomDocument document;
    document.setContent(text);
    return document.documentElement();
}

// Every digit of the text, in order, read as one decimal number.
int digitsOf(const QString& text)
{
    QString digits;
    // Tags and attributes are not told apart, so the event must hold no digits besides its number:
    // <progress max="1200"/> gives 1200. No digits, or a number beyond the range of int, gives 0.
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    return digits.toInt();
}

// The name of a mail program's item by its kind.
QString itemName(const QDomElement& item, int type)
{
    switch (type) {
    case 2:
    case 32:
    case 64:
    case 128:
        return childText(item, "subject");
    case 4: {
        const QString last = childText(item, "lastname");
        const QString first = childText(item, "firstname");
        // The separator appears only between two non-empty parts: "A" and "B" give "A, B", while
        // "A" alone stays "A".
        return last + (!last.isEmpty() && !first.isEmpty() ? QStringLiteral(", ") : QString()) + first;
    }
    case 512:
        return childText(item, "id");
    default:
        return childText(item, "name");
    }
}

// The kind's own name, for an item without one.
QString kindName(int type)
{
    const char* key = nullptr;
    switch (type) {
    case 2: key = "QT_ITEM_MAIL"; break;
    case 32: key = "QT_ITEM_NOTE"; break;
    case 64: key = "QT_ITEM_CALENDAR"; break;
    case 128: key = "QT_ITEM_TASK"; break;
    case 4: key = "QT_ITEM_CONTACT"; break;
    case 512: key = "QT_ITEM_FILE"; break;
    case 1024: key = "QT_ITEM_BOOKMARK"; break;
    case 16384: key = "QT_ITEM_POST"; break;
    // An unlisted kind has no substitute, so such an item may keep an empty name.
    default: return QString();
    }
    return core::AppActionController::translate(QLatin1String(key));
}

} // namespace

void SyncStartEventParser::resetForTesting()
{
    syncType_ = model::SSEP_syncType_t(0);
    isSync_ = false;
}

void SyncStartEventParser::parseEvent(Model model, const QString& event)
{
    if (model.isNull())
        return;
    const QDomElement root = rootOf(event);
    const QString name = root.tagName();
    if (name == QLatin1String("sync"))
        parseStatusEvent(model, event);
    else if (name == QLatin1String("progress") && root.hasAttribute(QStringLiteral("max")))
        parseMaxSizeEvent(model, event);
    else if (name == QLatin1String("progress"))
        parseProgressEvent(model, event);
    else if (name == QLatin1String("log"))
        parseItemSyncedEvent(model, event);
}

void SyncStartEventParser::parseStatusEvent(Model model, const QString& event)
{
    if (model.isNull())
        return;
    // The word is looked for anywhere in the text, and an event without it counts as the end of
    // the run.
    if (!event.contains(QLatin1String("start"))) {
        model->endSync(isSync_ ? QString() : QStringLiteral("notSync"));
        return;
    }
    const QDomElement sync = rootOf(event);
    int kinds = 0;
    const struct {
        const char* attribute;
        int kind;
    } parts[] = {{"mailer", model::SSEP_MAILER}, {"favorites", model::SSEP_FAVORITES}, {"files", model::SSEP_FILES}};
    for (const auto& part : parts) {
        if (sync.attribute(QLatin1String(part.attribute)) == QLatin1String("true")) {
            // Each part is tested once, so adding its value cannot count it twice.
            kinds += part.kind;
            isSync_ = true;
        }
    }
    model->startSync(kinds);
}

void SyncStartEventParser::parseMaxSizeEvent(Model model, const QString& event)
{
    if (model.isNull())
        return;
    // The first word found wins, and "file" also matches "files". With none of them the previous
    // type stays in force.
    if (event.contains(QLatin1String("mailer")))
        syncType_ = model::SSEP_MAILER;
    else if (event.contains(QLatin1String("favorites")))
        syncType_ = model::SSEP_FAVORITES;
    else if (event.contains(QLatin1String("file")))
        syncType_ = model::SSEP_FILES;
    model->setMaxItem(digitsOf(event), syncType_);
}

void SyncStartEventParser::parseProgressEvent(Model model, const QString& event)
{
    if (!model.isNull())
        model->setNewProgession(digitsOf(event), syncType_);
}

void SyncStartEventParser::parseItemSyncedEvent(Model model, const QString& event)
{
    if (model.isNull())
        return;
    model::SyncedItem item;
    const QDomElement log = rootOf(event);
    if (log.tagName() == QLatin1String("log")) {
        const QDomElement error = log.firstChildElement(QStringLiteral("error"));
        if (!error.isNull())
            item.setErrorCode(error.attribute(QStringLiteral("code")).toInt());
        const QDomElement action = log.firstChildElement(QStringLiteral("action"));
        if (!action.isNull()) {
            // Only the low 16 bits are compared and stored: 65552 is 0x10010, which leaves 16 and
            // is ignored.
            const int code = action.attribute(QStringLiteral("code")).toInt() & 0xFFFF;
            if (code == kIgnoredAction)
                return;
            item.setActionType(code);
        }
        const QDomElement described = action.firstChildElement(QStringLiteral("item"));
        // The type must be set before the name is chosen, because the number read back from the
        // item selects which child holds the name.
        item.setType(childText(described, "itemtype"));
        const int type = item.getType();
        const QString name = itemName(described, type);
        item.setName(name.isEmpty() ? kindName(type) : name);
    }
    model->addItemSynced(item, syncType_);
}

} // namespace parser
} // namespace qx
