#pragma once
// A table model over a list of shared items, newest first: add() puts an
// item on row 0, so a view shows the latest line at the top. The item log
// and the event logs derive from it; a subclass gives the columns and the
// data (columnCount and data stay pure) and its own signals (the template
// carries no Q_OBJECT: moc cannot process a template).
//
// The list holds at most maxRows() items, 5,000,000 unless a test lowers
// it: an add() on a full list first removes the oldest row (through the
// virtual remove), then inserts, so a view never sees more than the cap.
// Rows sit in a double-ended queue: adding at the top and dropping the
// oldest are constant time however long a run gets.
//
// Batches: between beginBatch() and endBatch() add() and replace() collect
// their items instead of inserting each, and endBatch() puts what was
// collected on top in one insertion (after one removal of the oldest rows
// the cap then drops), so that a view lays itself out once per batch rather
// than once per row. The rows, their order and the cap's choice are those
// of the same calls made one by one: a replace() while items are collected
// replaces the newest of them, and items beyond the cap within one batch
// never reach the view. Batches nest; every endBatch() inserts what was
// collected so far (a modal loop inside a batch runs batches of its own,
// whose end shows the outer one's items too), and clear() drops them with
// the rows. While a batch is open, rowCount(), getAt() and data() answer
// the rows inserted so far; lineCount() counts the collected items too.
//
// rowCount is the number of items under the root and 0 under any item (a
// flat table: no item has children). remove(row) with a row outside the
// list does nothing; getAt(row) requires a row of the list. replace(item)
// drops row 0 when there is one and adds the item, both through the virtual
// operations, so a subclass's add runs.
//
// The first-item flag is set at construction and by clear(); only a
// subclass clears it (the item log, when it announces its first line).
//
// Threads: the GUI thread only; nothing is locked.

#include <QAbstractTableModel>
#include <QSharedPointer>

#include <algorithm>
#include <deque>

namespace qx {
namespace model {

template <typename T>
class QxAbstractTableModel : public QAbstractTableModel {
  public:
    static const int kMaxRows = 5000000;

    explicit QxAbstractTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }

    virtual void clear()
    {
        collected_.clear();
        if (!rows_.empty()) {
            beginRemoveRows(QModelIndex(), 0, static_cast<int>(rows_.size()) - 1);
            rows_.clear();
            endRemoveRows();
        }
        firstItemPending_ = true;
    }

    virtual void add(QSharedPointer<T> item)
    {
        if (batches_ > 0) {
            collected_.push_back(std::move(item));
            return;
        }
        if (static_cast<int>(rows_.size()) >= maxRows_)
            remove(static_cast<int>(rows_.size()) - 1);
        beginInsertRows(QModelIndex(), 0, 0);
        rows_.push_front(std::move(item));
        endInsertRows();
    }

    virtual void replace(QSharedPointer<T> item)
    {
        if (batches_ > 0 && !collected_.empty())
            collected_.pop_back();
        else if (rowCount() > 0)
            remove(0);
        add(std::move(item));
    }

    virtual void remove(int row)
    {
        if (row < 0 || row >= static_cast<int>(rows_.size()))
            return;
        beginRemoveRows(QModelIndex(), row, row);
        rows_.erase(rows_.begin() + row);
        endRemoveRows();
    }

    virtual QSharedPointer<T> getAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }

    void beginBatch() { ++batches_; }
    void endBatch()
    {
        if (batches_ > 0)
            --batches_;
        insertCollected();
    }
    // The rows, and the items an open batch collected that the cap keeps.
    int lineCount() const
    {
        return static_cast<int>(std::min<std::size_t>(rows_.size() + collected_.size(), std::size_t(maxRows_)));
    }

    int maxRows() const { return maxRows_; }
    // Tests: a cap of at least 1; rows already above it stay until the next
    // add.
    void setMaxRowsForTesting(int rows) { maxRows_ = rows < 1 ? 1 : rows; }

  protected:
    bool isFirstItemPending() const { return firstItemPending_; }
    void setFirstItemPending(bool pending) { firstItemPending_ = pending; }
    // The item of a row of the list, without a copy of its pointer.
    const T& itemAt(int row) const { return *rows_[static_cast<std::size_t>(row)]; }

  private:
    void insertCollected()
    {
        if (collected_.empty())
            return;
        const std::size_t cap = static_cast<std::size_t>(maxRows_);
        // Items the cap would drop before the batch ends never show.
        if (collected_.size() > cap)
            collected_.erase(collected_.begin(), collected_.end() - static_cast<std::ptrdiff_t>(cap));
        const std::size_t kept = collected_.size();
        if (rows_.size() + kept > cap) {
            const std::size_t dropped = std::min(rows_.size(), rows_.size() + kept - cap);
            const int last = static_cast<int>(rows_.size()) - 1;
            beginRemoveRows(QModelIndex(), last - static_cast<int>(dropped) + 1, last);
            rows_.erase(rows_.end() - static_cast<std::ptrdiff_t>(dropped), rows_.end());
            endRemoveRows();
        }
        beginInsertRows(QModelIndex(), 0, static_cast<int>(kept) - 1);
        // Collected oldest first: each goes on top of the one before.
        for (QSharedPointer<T>& item : collected_)
            rows_.push_front(std::move(item));
        collected_.clear();
        endInsertRows();
    }

    std::deque<QSharedPointer<T> > rows_;
    std::deque<QSharedPointer<T> > collected_;
    int batches_ = 0;
    bool firstItemPending_ = true;
    int maxRows_ = kMaxRows;
};

} // namespace model
} // namespace qx
