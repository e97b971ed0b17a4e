/*
 * Turns what the two engine controllers report into modal dialogs for one opened profile, and
 * remembers the tree selection for the main window. The constructor only makes the connections;
 * start() is a separate call because it runs a dialog and emits a signal the window must already
 * be listening to. Selected items go in through remember() and come out through recall(), which
 * yields null once an item's row has gone. The instances share one piece of state, s_fatalEnd,
 * which holds for the whole process.
 */
#include "controller/AbstractMainController.h"

#include "branding/BrandingSingleton.h"
#include "controller/FlowDialogs.h"
#include "controller/UpdateQuestion.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/QxApplication.h"
#include "model/BackupProfileModel.h"
#include "model/HostInfoModel.h"
#include "model/ModelLazyFactory.h"
#include "model/TreeItem.h"
#include "view/frame/MessageDialog.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDialog>
#include <QScopedPointer>
#include <QStandardItemModel>

#include <algorithm>

namespace qx {
namespace controller {

namespace {

// The fatal end has begun in this process.
bool s_fatalEnd = false;

} // namespace

AbstractMainController::AbstractMainController(QSharedPointer<model::BackupProfileModel> profileModel)
    : visitPc(false), appController(core::AppActionController::getInstance()),
      actionController(core::BackupActionController::getInstance()), profile(profileModel)
{
    const QSharedPointer<model::HostInfoModel> host = model::ModelLazyFactory::getHostInfoModel();
    // Without a profile the comparison is skipped and the profile counts as made here. The answer
    // is fixed for the controller's life.
    visitPc = !profile.isNull() && profile->getHostId() != host->getCurrentHostId();

    // The guard hears a proposal before this controller does.
    UpdateQuestion::follow();
    if (!appController.isNull())
        connect(appController.data(), &core::AppActionController::signal_proposeUpdateDownload, this,
                &AbstractMainController::slot_openUpdateDialog);
    // Through the virtual slot: a subclass's override receives it.
    if (!actionController.isNull())
        connect(actionController.data(), &core::IActionController::signal_requestProcessed, this,
                &AbstractMainController::slot_manageResult);
    if (!appController.isNull())
        connect(appController.data(), &core::AppActionController::signal_reactiveUpdate, this,
                &AbstractMainController::signal_reactiveUpdate);
}

AbstractMainController::~AbstractMainController() = default;

// --- Start-up notices.

view::MessageDialog* AbstractMainController::makeVisitNotice()
{
    return FlowDialogs::makeMessage(
        view::QxWindow::Warning, QStringLiteral("QT_BACKUP_BCKP_LH_MAIN_INTERFACE_BACKUP_BTN_VISIT"), true);
}

void AbstractMainController::start()
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    // A missing edition object counts as one that shows the notice. The notice is modal, so the
    // campaign below is announced only after it is dismissed.
    if (visitPc && (edition.isNull() || !edition->isLockvane())) {
        QScopedPointer<view::MessageDialog> notice(makeVisitNotice());
        notice->exec();
    }
    if (appController.isNull())
        return;
    const QStringList campaign = appController->getMarketingCampainResponse();
    if (!campaign.isEmpty())
        emit signal_openMarketingWidget(campaign);
}

// --- The update proposal.

view::MessageDialog* AbstractMainController::makeUpdateQuestion()
{
    return UpdateQuestion::makeQuestion();
}

void AbstractMainController::slot_openUpdateDialog()
{
    const UpdateQuestion::Turn turn;
    if (!turn.granted())
        return;
    // The dialogs run nested event loops: the controller may go meanwhile.
    const QPointer<AbstractMainController> self(this);
    UpdateQuestion::run(appController, [self](bool enabled) {
        if (self.isNull())
            return;
        if (enabled)
            emit self->signal_enableSysTray();
        else
            emit self->signal_disableSysTray();
    });
}

// --- The fatal end.

view::MessageDialog* AbstractMainController::makeFatalMessage(const core::RequestResult& result)
{
    // With criticity "FATAL" and message "disk lost" this gives the translated support text, a
    // blank line, "FATAL:" and then "disk lost" on its own line. The text is already translated,
    // so makeMessage gets false where the visit notice passes a bare key with true.
    const QString text =
        core::AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_G_CONTACT_SUPPORT")) +
        QStringLiteral("\n\n") + result.getCriticity() + QLatin1Char(':') + QLatin1Char('\n') +
        result.getMessage();
    return FlowDialogs::makeMessage(view::QxWindow::Error, text, false);
}

void AbstractMainController::slot_manageResult(core::lastRequestType_t kind, core::RequestResult result)
{
    if (kind != core::REQ_ENGINE_ERROR || !result.isError() || s_fatalEnd)
        return;
    // Set before exec(), whose nested event loop can deliver the same report again; set
    // afterwards, each repeat would stack another message.
    s_fatalEnd = true;
    QScopedPointer<view::MessageDialog> message(makeFatalMessage(result));
    message->exec();
    // From the event loop: the poller's dispatch that brought this result
    // must not go on over an engine that is torn down.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { core::QxApplication::quit(false); }, Qt::QueuedConnection);
}

void AbstractMainController::resetFatalEndForTesting()
{
    s_fatalEnd = false;
}

// --- The selection.

AbstractMainController::Selected AbstractMainController::remember(model::TreeItem* item) const
{
    Selected selected{QPersistentModelIndex(), nullptr};
    if (item == nullptr)
        return selected;
    // Only an item placed in a standard item model has a model here. Its persistent index turns
    // invalid when the row goes, so such an entry needs no cleaning up.
    if (item->model() != nullptr) {
        selected.index = QPersistentModelIndex(item->index());
        return selected;
    }
    // One live watched model is enough to keep the bare pointer; the item is not matched to a
    // particular model. With none alive the result stays empty and the callers drop it.
    for (const QPointer<QAbstractItemModel>& model : watchedModels)
        if (!model.isNull()) {
            selected.item = item;
            break;
        }
    return selected;
}

model::TreeItem* AbstractMainController::recall(const Selected& selected) const
{
    if (selected.item != nullptr)
        return selected.item;
    if (!selected.index.isValid())
        return nullptr;
    // The item is looked up afresh at each call. Another kind of model, or an item that is not a
    // TreeItem, gives null.
    const auto* model = qobject_cast<const QStandardItemModel*>(selected.index.model());
    return model == nullptr ? nullptr : dynamic_cast<model::TreeItem*>(model->itemFromIndex(selected.index));
}

void AbstractMainController::forgetUnindexed()
{
    const auto unindexed = [](const Selected& selected) { return selected.item != nullptr; };
    // Entries with an index stay, as Qt keeps those right. Bare pointers all go, whichever watched
    // model changed, because an entry does not record its model.
    lastSelectedItem.erase(std::remove_if(lastSelectedItem.begin(), lastSelectedItem.end(), unindexed),
                           lastSelectedItem.end());
    lastSelectedItems.erase(std::remove_if(lastSelectedItems.begin(), lastSelectedItems.end(), unindexed),
                            lastSelectedItems.end());
}

void AbstractMainController::watchItemModel(QAbstractItemModel* model)
{
    if (model == nullptr)
        return;
    watchedModels << QPointer<QAbstractItemModel>(model);
    // The two signals sent ahead of a change arrive while the items still exist, so the pointers
    // are dropped before they can dangle. Inserted rows are not listened to and leave the
    // selection alone.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &AbstractMainController::forgetUnindexed);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &AbstractMainController::forgetUnindexed);
    connect(model, &QObject::destroyed, this, &AbstractMainController::forgetUnindexed);
}

void AbstractMainController::slot_saveLastSelectedItem(model::TreeItem* pSelectedItem)
{
    lastSelectedItem.clear();
    const Selected selected = remember(pSelectedItem);
    // The old selection is already cleared, so a null item, or one that cannot be kept, leaves
    // nothing selected.
    if (selected.item != nullptr || selected.index.isValid())
        lastSelectedItem << selected;
}

void AbstractMainController::slot_saveLastListSelectedItems(QList<model::TreeItem*> items)
{
    lastSelectedItems.clear();
    for (model::TreeItem* item : items) {
        const Selected selected = remember(item);
        if (selected.item != nullptr || selected.index.isValid())
            lastSelectedItems << selected;
    }
}

QList<model::TreeItem*> AbstractMainController::getLastSelectedItems() const
{
    QList<model::TreeItem*> items;
    // Entries whose row has gone are skipped: three remembered items with one removed give two, in
    // their order.
    for (const Selected& selected : lastSelectedItems)
        if (model::TreeItem* item = recall(selected))
            items << item;
    return items;
}

model::TreeItem* AbstractMainController::getLastSelectedItem() const
{
    return lastSelectedItem.isEmpty() ? nullptr : recall(lastSelectedItem.first());
}

bool AbstractMainController::isSelectedFileIsAFile() const
{
    model::TreeItem* item = getLastSelectedItem();
    return item != nullptr && item->isFile();
}

QString AbstractMainController::getSelectedFileName() const
{
    model::TreeItem* item = getLastSelectedItem();
    return item == nullptr ? QString() : item->getName();
}

} // namespace controller
} // namespace qx
