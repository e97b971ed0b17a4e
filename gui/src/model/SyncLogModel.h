#pragma once
// The item log of a backup or a restore: one row per item, newest first,
// three columns: 0 the action (with a green or red mark), 1 the item kind,
// 2 the item's name. One per process (ModelLazyFactory::getSyncLogModel);
// the progress model adds each line the progress parsers report, the
// progress window shows it.
//
// Texts: the 28 texts (the nine item kinds, the fallback
// "QT_SYNC_OS_UNKNOWN_ERROR", the 18 actions) are translated at
// construction and again by slot_localize, never while drawing;
// typeToTranslatedTag and actionToTranslatedTag answer them by code (an
// unknown code gives the fallback). Rows are not told of a new language;
// they show it when next drawn.
//
// data(): display texts in the three columns; decoration in column 0 only,
// the red mark ":/res/images/error.png" for an item whose error code is not
// 0, else the green ":/res/images/backup-valid.png", both 20 x 20 pixels,
// scaled once on first use and kept with the model; alignment centred (132)
// in columns 0 and 1. Any other index, role or column answers an empty
// value, as headerData does for every section.
//
// add(item) overrides the template's:
//   - an item with an error code sets the error flag (hasError);
//   - a full-disk item (error type 769 with code 5, or error code 769)
//     emits signal_diskFull, once: the first after construction, clear() or
//     setError(false), so that its receiver stops a run behind a modal
//     message once per run, however many items the full device refuses;
//   - the first row after construction or clear() emits signal_fistItemAdded
//     (after it is inserted; in a batch, once it is collected).
// The error flag, the full disk and the first line are told at add()
// itself, batch or not.
// noteDiskFull() is told of a full device no line names (a restore's copy
// refused for want of space): it sets the error flag and emits
// signal_diskFull under the same once-per-run rule.
//
// The poller shows each tick's lines in one insertion (Batch around the
// tick; QxAbstractTableModel tells what a batch keeps the same); lineCount()
// counts the lines of the running tick too.
//
// Threads: the GUI thread only.

#include "model/QxAbstractTableModel.h"
#include "model/SyncedItem.h"

#include <QPixmap>
#include <QString>
#include <QVector>

#include <utility>

namespace qx {
namespace model {

class SyncLogModel : public QxAbstractTableModel<SyncedItem> {
    Q_OBJECT

  public:
    explicit SyncLogModel(QObject* parent = nullptr);
    ~SyncLogModel() override;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void add(QSharedPointer<SyncedItem> item) override;
    void clear() override;

    void setError(bool error);
    bool hasError() const { return error_; }
    void noteDiskFull();

    const QString& typeToTranslatedTag(int code) const;
    const QString& actionToTranslatedTag(int code) const;

    // A batch of the log open for the object's life; a null log: nothing.
    class Batch {
      public:
        explicit Batch(QSharedPointer<SyncLogModel> log) : log_(std::move(log))
        {
            if (log_)
                log_->beginBatch();
        }
        ~Batch()
        {
            if (log_)
                log_->endBatch();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        QSharedPointer<SyncLogModel> log_;
    };

  public slots:
    void slot_localize();

  signals:
    void signal_fistItemAdded();
    void signal_diskFull();

  private:
    const QPixmap& mark(bool failed) const;

    bool error_ = false;
    // signal_diskFull was emitted since the last clear() or setError(false).
    bool diskFullAnnounced_ = false;
    // The texts of the item kinds, the fallback and the actions, in the
    // order of their tables (SyncLogModel.cpp).
    QVector<QString> kindTexts_;
    QString unknownText_;
    QVector<QString> actionTexts_;
    mutable QPixmap valid_, failed_;
};

} // namespace model
} // namespace qx
