#pragma once
// The progress window's item table over the process-wide item log
// (ModelLazyFactory::getSyncLogModel): newest line first, the action with
// its mark, the item kind column collapsed, the item's name; no header, no
// grid, no selection, no focus. Item names come from the engine and show as
// plain text.
//
// Threads: the GUI thread only.

#include "model/SyncLogModel.h"

#include <QSharedPointer>
#include <QTableView>

namespace qx {
namespace view {

class SyncLogView : public QTableView {
    Q_OBJECT

  public:
    explicit SyncLogView(QWidget* parent = nullptr);
    ~SyncLogView() override;

    // Empties the log.
    void initializeLog();

  public slots:
    virtual void slot_doubleClicked(const QModelIndex& index);

  private:
    QSharedPointer<model::SyncLogModel> model_;
};

} // namespace view
} // namespace qx
