/*
 * Merges two queues of log lines into one table, newest line on top. add() numbers each line with
 * a growing order and appends it to the queue of its sort, so both queues stay sorted and their
 * fronts are their oldest lines. locate() turns a row into a queue position and rowOf() turns an
 * order into a row; both rely on that sorting. Views read through data(), while writeTofile()
 * walks both queues itself from their ends.
 */
#include "model/EventLoggerModel.h"

#include "core/AppActionController.h"
#include "core/LanguageUtils.h"

#include <QSaveFile>

#include <algorithm>

namespace qx {
namespace model {

namespace {

// Must match the number of header keys and the columns answered in data().
const int kEventLogColumns = 5;

// In column order: the key at 3 heads the date that data() gives for column 3.
const char* const kEventLogHeaders[kEventLogColumns] = {
    "QT_BACKUP_BCKP_EVENTLOGGER_HEADER_LEVEL", "QT_BACKUP_BCKP_EVENTLOGGER_HEADER_MESSAGE",
    "QT_BACKUP_BCKP_EVENTLOGGER_HEADER_DATA", "QT_BACKUP_BCKP_EVENTLOGGER_HEADER_DATE_EVENT",
    "QT_BACKUP_BCKP_EVENTLOGGER_HEADER_TYPE"};

// Lets appendEscaped() add an ordinary field in one piece instead of character by character.
bool needsEscape(const QString& field)
{
    for (const QChar c : field) {
        const ushort u = c.unicode();
        if (u == '\t' || u == '\n' || u == '\r' || u == '\\')
            return true;
    }
    return false;
}

// The field as one cell of a tab-separated line.
void appendEscaped(QString& out, const QString& field)
{
    if (!needsEscape(field)) {
        out += field;
        out += QLatin1Char('\t');
        return;
    }
    for (const QChar c : field) {
        switch (c.unicode()) {
        case '\t': out += QLatin1String("\\t"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        // The backslash is doubled so that the text stays unambiguous: a real tab becomes \t,
        // while a backslash followed by the letter t becomes \\t.
        case '\\': out += QLatin1String("\\\\"); break;
        default: out += c;
        }
    }
    out += QLatin1Char('\t');
}

} // namespace

EventLoggerModel::EventLoggerModel(QObject* parent) : QxAbstractTableModel<EventLoggerItemModel>(parent) {}

EventLoggerModel::~EventLoggerModel() = default;

int EventLoggerModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(items_.size() + others_.size());
}

// Expects a row below rowCount(). With item lines of orders 1 and 4 and others of 2 and 3, row 1
// wants two lines: the search settles on one from each queue, 4 and 3, and the older one, 3, is
// the answer.
std::pair<const EventLoggerModel::Queue*, std::size_t> EventLoggerModel::locate(int row) const
{
    // The row's line is the oldest of the newest row + 1 lines: a of them
    // item lines, the rest others. The smallest a whose next newest item
    // line is older than the others' last taken one.
    const std::size_t items = items_.size(), others = others_.size();
    const std::size_t wanted = static_cast<std::size_t>(row) + 1;
    const auto newestItem = [&](std::size_t a) { return items_[items - 1 - a].order; };
    const auto newestOther = [&](std::size_t b) { return others_[others - 1 - b].order; };
    // These bounds keep both lookups inside their queues: when the others are too few, the rest
    // must come from the item lines, and no more can be taken than exist.
    std::size_t lo = wanted > others ? wanted - others : 0;
    std::size_t hi = std::min(wanted, items);
    while (lo < hi) {
        const std::size_t a = lo + (hi - lo) / 2;
        if (newestItem(a) > newestOther(wanted - a - 1))
            lo = a + 1;
        else
            hi = a;
    }
    const std::size_t a = lo, b = wanted - lo;
    // Of the lines taken, the last one from each queue is a candidate; the one with the lower
    // order is the row's line.
    if (b == 0 || (a > 0 && newestItem(a - 1) < newestOther(b - 1)))
        return {&items_, items - a};
    return {&others_, others - b};
}

int EventLoggerModel::rowOf(quint64 order) const
{
    // A line's row is the number of lines newer than it, summed over both queues. For orders 1 to
    // 4, order 3 has one newer line and so stands in row 1.
    const auto newer = [order](const Queue& queue) {
        const auto at = std::upper_bound(queue.begin(), queue.end(), order,
                                         [](quint64 o, const Kept& kept) { return o < kept.order; });
        return static_cast<int>(queue.end() - at);
    };
    return newer(items_) + newer(others_);
}

void EventLoggerModel::removeOldestOf(Queue& queue)
{
    // The row has to be found and announced while the line is still in its queue. The queue must
    // not be empty.
    const int row = rowOf(queue.front().order);
    beginRemoveRows(QModelIndex(), row, row);
    queue.pop_front();
    endRemoveRows();
}

void EventLoggerModel::add(QSharedPointer<EventLoggerItemModel> line)
{
    if (line.isNull())
        return;
    const bool itemLine = line->isItemLine();
    // Making room among the item lines first may also bring the total below maxRows(), and then
    // the next test removes nothing more.
    if (itemLine && static_cast<int>(items_.size()) >= itemLines_)
        removeOldestOf(items_);
    if (rowCount() >= maxRows()) {
        // Each front is its queue's oldest line, so comparing the two orders finds the oldest of
        // the whole log; an empty queue leaves the choice to the other.
        if (others_.empty() || (!items_.empty() && items_.front().order < others_.front().order))
            removeOldestOf(items_);
        else
            removeOldestOf(others_);
    }
    // The new line has the highest order yet, so it belongs in row 0 whichever queue takes it.
    beginInsertRows(QModelIndex(), 0, 0);
    (itemLine ? items_ : others_).push_back(Kept{std::move(line), nextOrder_++});
    endInsertRows();
}

void EventLoggerModel::remove(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    const auto at = locate(row);
    // locate() gives a pointer to a const queue; comparing it picks the member that may be
    // changed.
    Queue& queue = at.first == &items_ ? items_ : others_;
    beginRemoveRows(QModelIndex(), row, row);
    queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(at.second));
    endRemoveRows();
}

QSharedPointer<EventLoggerItemModel> EventLoggerModel::getAt(int row) const
{
    // The row is not checked here: callers must keep it between 0 and rowCount() - 1.
    const auto at = locate(row);
    return (*at.first)[at.second].line;
}

void EventLoggerModel::clear()
{
    // An empty log is skipped, because its last row would be announced as -1. nextOrder_ is not
    // reset; only the relation between orders matters.
    if (rowCount() > 0) {
        beginRemoveRows(QModelIndex(), 0, rowCount() - 1);
        items_.clear();
        others_.clear();
        endRemoveRows();
    }
    QxAbstractTableModel<EventLoggerItemModel>::clear();
}

int EventLoggerModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kEventLogColumns;
}

QVariant EventLoggerModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.row() >= rowCount() ||
        index.column() < 0)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignTop);
    if (role != Qt::DisplayRole)
        return QVariant();
    // Comes after the role tests, so that requests for other roles cost no search.
    const auto at = locate(index.row());
    const EventLoggerItemModel& line = *(*at.first)[at.second].line;
    switch (index.column()) {
    case 0: return line.level();
    case 1: return line.message();
    case 2: return line.data();
    case 3:
        return core::LanguageUtils::convertDateInLanguage(line.dateTime(),
                                                          core::LanguageUtils::interfaceLanguage());
    case 4: return line.type();
    default: return QVariant();
    }
}

QVariant EventLoggerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= kEventLogColumns)
        return QVariant();
    return core::AppActionController::translate(QString::fromLatin1(kEventLogHeaders[section]));
}

bool EventLoggerModel::writeTofile(const QString& path) const
{
    // Writes go to a temporary file until commit(), so each early return leaves the existing file
    // in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The level and kind texts, asked once per export rather than per line.
    QString levels[3], kinds[3];
    // Both enumerations run from 0 to 2, so one loop fills both arrays and the code itself is the
    // index.
    for (int value = 0; value < 3; ++value) {
        EventLoggerItemModel probe;
        probe.setLevel(static_cast<EventLoggerItemModel::level_t>(value));
        probe.setType(static_cast<EventLoggerItemModel::type_t>(value));
        levels[value] = probe.level();
        kinds[value] = probe.type();
    }
    const QString language = core::LanguageUtils::interfaceLanguage();
    // Lines come in bursts: the line before often shows the same second.
    qint64 lastDay = 0;
    int lastSecond = -1;
    QString lastDateText;
    QString text;
    const int rows = rowCount();
    // Newest first: the later of the two queues' ends, each time.
    std::size_t items = items_.size(), others = others_.size();
    // Takes from the ends of the queues in one pass, which spares a locate() search for each row.
    for (int row = 0; row < rows; ++row) {
        const bool item = others == 0 || (items > 0 && items_[items - 1].order > others_[others - 1].order);
        const EventLoggerItemModel& line = item ? *items_[--items].line : *others_[--others].line;
        const int level = line.getLevel();
        const int kind = line.getType();
        const qint64 day = line.dateTime().date().toJulianDay();
        const int second = line.dateTime().time().msecsSinceStartOfDay() / 1000;
        // The date text is made anew only when the day or second changes. Comparing the second
        // alone would mix up the same time on two days.
        if (row == 0 || day != lastDay || second != lastSecond) {
            lastDay = day;
            lastSecond = second;
            lastDateText = core::LanguageUtils::convertDateInLanguage(line.dateTime(), language);
        }
        appendEscaped(text, levels[level >= 0 && level < 3 ? level : EventLoggerItemModel::INFO_LEVEL]);
        appendEscaped(text, lastDateText);
        appendEscaped(text, kind >= 0 && kind < 3 ? kinds[kind] : QString());
        appendEscaped(text, line.message());
        appendEscaped(text, line.data());
        text += QLatin1Char('\n');
        // Written in pieces: a long log is not held twice in memory.
        if (text.size() >= 1 << 16 || row == rows - 1) {
            // Reached at 65536 characters or more, and at the last row for what remains.
            const QByteArray bytes = text.toUtf8();
            if (file.write(bytes) != bytes.size())
                return false;
            text.clear();
        }
    }
    // An empty log skips the loop and still replaces the file, with an empty one.
    return file.commit();
}

} // namespace model
} // namespace qx
