/*
 * Turns the event stream of one add into a single verdict. begin() clears the state and opens the
 * model, slot_event() keeps the last status reported for each item, and finish() compares those
 * items with the dropped paths and emits the end. Two flags steer this: open_ lets events in, and
 * waiting_ marks an interrupted end whose cause may still follow. While waiting_ is set, either
 * the next event or an empty poll leads to finish(), which clears both flags before it does
 * anything else.
 */
#include "model/VaultAddModel.h"

#include "core/AppActionController.h"

#include <QLatin1String>

namespace qx {
namespace model {

namespace {

const int kAddNoSpaceCode = 28;
const int kAddReadOnlyCode = 30;
// The names a message lists.
const int kAddNamesShown = 3;

// The size test keeps the root "/" whole, while "/a/b//" becomes "/a/b". An empty path comes back
// empty.
QString addPathWithoutSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Without any slash lastIndexOf() gives -1, so mid(0) returns the whole text; "/home/docs/" gives
// "docs".
QString addPathName(const QString& path)
{
    const QString whole = addPathWithoutSlash(path);
    return whole.mid(whole.lastIndexOf(QLatin1Char('/')) + 1);
}

// Everything but the final success word counts as failed, so an item last seen as BACKINGUP, or
// with no status at all, does too.
bool isAddItemFailed(const QString& status)
{
    return status != QLatin1String("BACKEDUP");
}

} // namespace

VaultAddModel::VaultAddModel() = default;

VaultAddModel::~VaultAddModel() = default;

void VaultAddModel::begin(const QList<QUrl>& dropped)
{
    open_ = true;
    stop_ = false;
    waiting_ = false;
    endStatus_.clear();
    dropped_.clear();
    items_.clear();
    itemIndex_.clear();
    // The final slash is removed here because finish() compares these paths with the item
    // addresses for equality.
    for (const QUrl& url : dropped)
        if (url.isLocalFile())
            dropped_ << addPathWithoutSlash(url.toLocalFile());
}

void VaultAddModel::abandon()
{
    open_ = false;
    waiting_ = false;
}

void VaultAddModel::stopRequested()
{
    if (open_)
        stop_ = true;
}

void VaultAddModel::slot_event(const QDomElement& event, core::lastRequestType_t kind)
{
    if (!open_)
        return;
    const bool exception = event.attribute(QStringLiteral("type")) == QLatin1String("exception");
    // This comes before the switch on purpose: once waiting, the next event of whatever kind
    // closes the add, and its type only decides whether it brings a cause.
    if (waiting_) {
        if (exception) {
            const QDomElement cause = event.firstChildElement(QStringLiteral("exception"));
            // A missing or unreadable code reads as 0, which matches neither of the known codes.
            finish(true, cause.attribute(QStringLiteral("code")).toInt(), cause.text());
        } else {
            finish(false, 0, QString());
        }
        return;
    }
    switch (kind) {
    case core::REQ_SYNC_ITEM: {
        const QString id = event.firstChildElement(QStringLiteral("id")).text();
        const QString uri = event.firstChildElement(QStringLiteral("uri")).text();
        // The same item is reported several times, so it needs one stable key. The hash maps that
        // key to an index in items_, which stays valid because items are only appended during an
        // add.
        const QString key = id.isEmpty() ? uri : id;
        const QString status = event.firstChildElement(QStringLiteral("status")).text();
        const auto found = itemIndex_.constFind(key);
        if (found == itemIndex_.constEnd()) {
            itemIndex_.insert(key, items_.size());
            items_.append(Item{uri, status});
        } else {
            Item& item = items_[found.value()];
            item.status = status;
            // A later event without an address must not erase the one already known, since
            // finish() matches items by address.
            if (!uri.isEmpty())
                item.uri = uri;
        }
        break;
    }
    case core::REQ_SYNC_END:
        endStatus_ = event.firstChildElement(QStringLiteral("status")).text();
        // Only a Stop asked for before this event skips the wait. One that arrives while waiting
        // still sets stop_, and finish() then reports kStopped.
        if (endStatus_ == QLatin1String("INTERRUPTED") && !stop_)
            waiting_ = true;
        else
            finish(false, 0, QString());
        break;
    default:
        break;
    }
}

void VaultAddModel::slot_nothingPolled()
{
    if (open_ && waiting_)
        finish(false, 0, QString());
}

void VaultAddModel::finish(bool exceptionSeen, int exceptionCode, const QString& exceptionText)
{
    open_ = false;
    waiting_ = false;
    End end;
    end.status = endStatus_;
    bool noSpace = exceptionCode == kAddNoSpaceCode;
    for (const Item& item : items_)
        if (item.status == QLatin1String("ERROR_DISK_FULL"))
            noSpace = true;
    // The user's own items, as dropped: one that did not end stored, or
    // that the add never reached, is named; a folder of which some was
    // stored is named as partly added.
    for (const QString& path : dropped_) {
        bool reached = false;
        bool stored = false;
        bool within = false;
        bool someStored = false;
        bool someFailed = false;
        // For a dropped /a with /a and /a/x BACKEDUP but /a/y in ERROR, stored, someStored and
        // someFailed are all true, so /a is listed as partly added.
        for (const Item& item : items_) {
            const QString uri = addPathWithoutSlash(item.uri);
            const bool failedItem = isAddItemFailed(item.status);
            if (uri == path) {
                // The slash added in the next test keeps /a/bc from being taken for something
                // inside /a/b.
                reached = true;
                stored = !failedItem;
            } else if (uri.startsWith(path + QLatin1Char('/'))) {
                within = true;
                someStored = someStored || !failedItem;
                someFailed = someFailed || failedItem;
            }
        }
        if (reached && stored && !someFailed)
            continue;
        const QString name = addPathName(path);
        if (within && (someStored || stored))
            end.notAdded << core::AppActionController::translate(QStringLiteral("QT_QJ_ADD_PARTLY_ADDED"))
                                .replace(QLatin1String("%1"), name);
        else
            end.notAdded << name;
    }
    const bool complete = endStatus_ == QLatin1String("COMPLETE");
    // Ended before its first item with no cause: stopped, or withdrawn
    // from the engine's queue before it ran.
    const bool untouched = items_.isEmpty() && !exceptionSeen;
    // The order of these tests matters. A run that reached COMPLETE despite a Stop is judged by
    // its items, and an interrupted run cannot succeed even when every dropped item was stored.
    if (!complete && (stop_ || untouched))
        end.code = kStopped;
    else if (complete && end.notAdded.isEmpty())
        end.code = kSucceeded;
    else if (noSpace)
        end.code = kNoSpace;
    else
        end.code = kFailed;
    if (end.code == kFailed) {
        if (exceptionCode == kAddReadOnlyCode)
            end.cause = ReadOnlyCause;
        else if (exceptionText.contains(QLatin1String("catalogue"), Qt::CaseInsensitive))
            end.cause = CatalogueCause;
    }
    // The end is stored before the signal goes out, so a directly connected receiver can already
    // read lastEnd() or begin the next add.
    lastEnd_ = end;
    emit signal_addEnded(end.status, end.code, detailOf(end));
}

QString VaultAddModel::detailOf(const End& end)
{
    if (end.code != kFailed && end.code != kNoSpace)
        return QString();
    QStringList lines;
    if (end.cause == ReadOnlyCause)
        lines << core::AppActionController::translate(QStringLiteral("QT_QJ_ADD_FAILED_READ_ONLY"));
    else if (end.cause == CatalogueCause)
        lines << core::AppActionController::translate(QStringLiteral("QT_QJ_ADD_FAILED_CATALOGUE"));
    if (!end.notAdded.isEmpty())
        lines << namesLine(QStringLiteral("QT_QJ_ADD_NOT_ADDED"), end.notAdded);
    return lines.join(QLatin1Char('\n'));
}

QString VaultAddModel::namesLine(const QString& key, const QStringList& names)
{
    // Five names give the count 5 and the list "a, b, c, ...". The names go in last, so a "%1"
    // inside one of them is not replaced either.
    QStringList shown = names.mid(0, kAddNamesShown);
    if (names.size() > kAddNamesShown)
        shown << QStringLiteral("...");
    // Replaced, not arg(): a name may hold "%2".
    return core::AppActionController::translate(key)
        .replace(QLatin1String("%1"), QString::number(names.size()))
        .replace(QLatin1String("%2"), shown.join(QLatin1String(", ")));
}

} // namespace model
} // namespace qx
