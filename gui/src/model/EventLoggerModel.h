#pragma once
// An event log: the lines EventParser made of the engine's events, newest
// first. The process has two, made on first use by ModelLazyFactory: the
// local log (local backups, restores, the device, system messages) and the
// online log; the backup controller's dispatch adds each line to one of them
// by its kind.
//
// What it keeps: every line that is not an item line (EventLoggerItemModel::
// isItemLine: begins, ends, errors, the device and the system), and the
// newest 1,000 item lines: an item line beyond them removes the oldest item
// line, wherever it stands among the others. No window shows the logs, and
// a long backup or live-backup session would otherwise keep a line per item
// for good. Above that, at most maxRows() lines (5,000,000): a line beyond
// them removes the oldest line. Each removal is announced before the new
// line is inserted on top. The lines sit in two queues of their own (item
// lines and the others), numbered in the order they came, so a row is found
// and the oldest item line removed in logarithmic time however long the log
// gets; the template's own list stays empty, and its batches do not apply
// here (every line is inserted as it comes).
//
// Five columns: 0 the level text, 1 the message, 2 the data, 3 the date and
// time written for the interface language (LanguageUtils::
// convertDateInLanguage), 4 the kind text. Display texts, and alignment left
// and top (33) in every column; any other role, index or section is empty,
// as are the headers but the horizontal display ones (translated keys).
//
// writeTofile(path) exports every line, newest first, one text line each:
// level, date, kind, message and data, each followed by a tab, then a line
// feed, in UTF-8. A tab, line feed, carriage return or backslash inside a
// field is written \t, \n, \r or \\, so a name cannot forge a field or a
// line. The file is replaced as a whole (written beside it, then renamed
// over it): it answers false and leaves an existing file as it was when the
// file cannot be written.
//
// Threads: the GUI thread only; nothing is locked.

#include "model/EventLoggerItemModel.h"
#include "model/QxAbstractTableModel.h"

#include <QString>

#include <deque>
#include <utility>

namespace qx {
namespace model {

class EventLoggerModel : public QxAbstractTableModel<EventLoggerItemModel> {
    Q_OBJECT

  public:
    explicit EventLoggerModel(QObject* parent = nullptr);
    ~EventLoggerModel() override;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    void clear() override;
    void add(QSharedPointer<EventLoggerItemModel> line) override;
    void remove(int row) override;
    QSharedPointer<EventLoggerItemModel> getAt(int row) const override;

    bool writeTofile(const QString& path) const;

    static const int kItemLines = 1000;
    int itemLines() const { return itemLines_; }
    // Tests: at least 1.
    void setItemLinesForTesting(int lines) { itemLines_ = lines < 1 ? 1 : lines; }

  private:
    struct Kept {
        QSharedPointer<EventLoggerItemModel> line;
        quint64 order;
    };
    typedef std::deque<Kept> Queue;

    // The queue holding the line of a row, and its place there.
    std::pair<const Queue*, std::size_t> locate(int row) const;
    // The row of the line that came as order.
    int rowOf(quint64 order) const;
    void removeOldestOf(Queue& queue);

    // Oldest first.
    Queue items_;
    Queue others_;
    quint64 nextOrder_ = 0;
    int itemLines_ = kItemLines;
};

} // namespace model
} // namespace qx
