#pragma once
// The base of the controllers behind a main window of one opened profile.
// It holds the profile and the two engine controllers, remembers the tree
// item (or items) selected last, tells whether the profile was made on
// another computer, and owns three reactions every main window shares:
//
// - start(), once the main window is built: outside the vault edition, a
//   profile made on another computer (its host id differs from this
//   computer's, exact text) gets the warning
//   "QT_BACKUP_BCKP_LH_MAIN_INTERFACE_BACKUP_BTN_VISIT"; then a waiting
//   marketing campaign (AppActionController::getMarketingCampainResponse,
//   not empty) is announced by signal_openMarketingWidget.
// - The update proposal (AppActionController::signal_proposeUpdateDownload):
//   the question "QT_SYNC_SHOULD_UPDATE" (OK and Cancel, titled
//   "PRODUCTNAME") between signal_disableSysTray and signal_enableSysTray;
//   accepted, the download window (FlowDialogs) over the download model,
//   the download started into the temporary update folder, the window run
//   between a second disable and enable pair; completed, executeUpdate(true),
//   else stopDownload(). The process asks one question at a time and each
//   proposal once (UpdateQuestion), whatever the number of controllers.
// - The fatal end (slot_manageResult): a result of kind 0 that is an error
//   (the poller's report of an engine error, criticity "FATAL" or "ERROR")
//   shows "QT_BACKUP_BCKP_G_CONTACT_SUPPORT", a blank line, the criticity,
//   ":", a line break and the engine's message, as plain text, then ends the
//   program (QxApplication::quit(false)) from the event loop, never inside
//   the poller's dispatch. Once per process: the poller reports a pending
//   FATAL error at every tick, and later reports change nothing. Every
//   other result is ignored here; subclasses override the slot and call it.
//
// The selection: the items' models own them. An item of a standard item
// model is kept by a persistent index (it follows row moves and is
// forgotten when its row goes); an item of another model is kept only while
// every model given to watchItemModel stays as it was (a reset, a row
// removal or the model's end forgets the whole selection), and not at all
// when no model is watched. So isSelectedFileIsAFile and
// getSelectedFileName never read an item that is gone.
//
// Threads: the GUI thread only. The dialogs run modally from slots the
// poller drives; engine events keep coming meanwhile.

#include "core/RequestResult.h"

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class QAbstractItemModel;

namespace qx {
namespace core {
class AppActionController;
class IActionController;
} // namespace core
namespace model {
class BackupProfileModel;
class TreeItem;
} // namespace model

namespace view {
class MessageDialog;
}

namespace controller {

class AbstractMainController : public QObject {
    Q_OBJECT

  public:
    explicit AbstractMainController(QSharedPointer<model::BackupProfileModel> profile);
    ~AbstractMainController() override;

    bool isVisitPC() const { return visitPc; }
    bool isSelectedFileIsAFile() const;
    QString getSelectedFileName() const;
    // The items selected last that still exist, in their order.
    QList<model::TreeItem*> getLastSelectedItems() const;
    // The item pressed or double-clicked last, while it exists; else null.
    model::TreeItem* getLastSelectedItem() const;
    // Items of this model (not a standard item model) may be kept as the
    // selection until it changes (see above).
    void watchItemModel(QAbstractItemModel* model);

    void start();

    // The dialogs as the controller shows them, not yet run.
    static view::MessageDialog* makeVisitNotice();
    static view::MessageDialog* makeUpdateQuestion();
    static view::MessageDialog* makeFatalMessage(const core::RequestResult& result);

    // Tests: the fatal end has not happened yet in this process.
    static void resetFatalEndForTesting();

  signals:
    void signal_disableSysTray();
    void signal_enableSysTray();
    void signal_openMarketingWidget(const QStringList& response);
    void signal_reactiveUpdate();

  public slots:
    void slot_saveLastSelectedItem(qx::model::TreeItem* pSelectedItem);
    void slot_saveLastListSelectedItems(QList<qx::model::TreeItem*> items);

  protected slots:
    virtual void slot_manageResult(qx::core::lastRequestType_t kind, qx::core::RequestResult result);

  private slots:
    void slot_openUpdateDialog();

  private:
    // One remembered item.
    struct Selected {
        QPersistentModelIndex index; // in a standard item model
        model::TreeItem* item;       // kept while the watched models hold still
    };

    Selected remember(model::TreeItem* item) const;
    model::TreeItem* recall(const Selected& selected) const;
    void forgetUnindexed();

    bool visitPc;
    QSharedPointer<core::AppActionController> appController;
    QSharedPointer<core::IActionController> actionController;
    QSharedPointer<model::BackupProfileModel> profile;
    QList<Selected> lastSelectedItem; // none or one
    QList<Selected> lastSelectedItems;
    QList<QPointer<QAbstractItemModel>> watchedModels;
};

} // namespace controller
} // namespace qx
