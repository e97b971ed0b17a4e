/*
 * Keeps the choices for a mail backup and passes changes on by two routes: Qt signals to connected
 * receivers, and a shared mail rule registered with the size estimator. The setters here store a
 * value and finish with announce, or send their own signals where that combination does not fit.
 * Choosing a source opens a batch, hands the model to the controller and closes the batch with one
 * update. Supported kinds have to be set before chosen ones, because a sync operation masks its
 * argument with them. A null controller leaves the stored values as they are.
 */
#include "model/SyncMailOptionsModel.h"

#include "core/ActionControllerLazyFactory.h"
#include "core/IActionController.h"
#include "model/SizeEstimatorModel.h"
#include "model/SyncRule.h"

namespace qx {
namespace model {

SyncMailOptionsModel::SyncMailOptionsModel()
    : mailRule_(new SyncRule(LOCAL, MAILER)),
      controller_(core::ActionControllerLazyFactory::getActionController(0))
{
    // A function-local static runs the lambda once per process, however many models are built. A
    // queued connection can carry the enum as a signal argument once it is registered under this
    // name.
    static const bool registered = [] {
        qRegisterMetaType<SMOM_changed_t>("qx::model::SMOM_changed_t");
        return true;
    }();
    Q_UNUSED(registered);
    // The estimator receives the same rule object that tellRule later makes emit.
    SyncModelLazyFactory::getSizeEstimatorModel()->addSyncRule(mailRule_);
}

SyncMailOptionsModel::~SyncMailOptionsModel() = default;

QString SyncMailOptionsModel::getSourceTag(QString source)
{
    if (source == QLatin1String("outlook_express"))
        return QStringLiteral("QT_SYNC_SOURCE_PIM_OUTLOOK_EXPRESS_TAG");
    if (source == QLatin1String("outlook"))
        return QStringLiteral("QT_SYNC_SOURCE_PIM_OUTLOOK_TAG");
    if (source == QLatin1String("windows_mail"))
        return QStringLiteral("QT_SYNC_SOURCE_PIM_WINDOWS_MAILCONTACTCALENDAR_TAG");
    if (source == QLatin1String("exchange"))
        return QStringLiteral("QT_SYNC_SOURCE_PIM_EXCHANGE_TAG");
    return QStringLiteral("QT_SYNC_IHM_TASK_NONE");
}

// Lowers the rule's suspension count by one if it is above 0, then makes the rule emit if none is
// left. A holder of getMailRule who suspends the rule once therefore loses that suspension at the
// next call.
void SyncMailOptionsModel::tellRule()
{
    mailRule_->reactivateChangeSignalEmission(true);
}

void SyncMailOptionsModel::announce(SMOM_changed_t changed)
{
    // An open batch holds back the two model signals but not the rule, which is told at each step
    // of the batch.
    if (!updating_) {
        emit signal_modelChanged(changed);
        emit signal_modelUpdated(changed);
    }
    tellRule();
}

void SyncMailOptionsModel::syncMail(bool on)
{
    // The support bits start at 0, so syncMail(true) before setSupportedItems stores false. The
    // announcement follows even when the stored value stays the same.
    mail_ = on && isMailSupported();
    announce(SMOM_MAIL);
}

void SyncMailOptionsModel::syncContact(bool on)
{
    contact_ = on && isContactSupported();
    announce(SMOM_CONTACT);
}

void SyncMailOptionsModel::syncCalendar(bool on)
{
    calendar_ = on && isCalendarSupported();
    announce(SMOM_CALENDAR);
}

void SyncMailOptionsModel::syncTask(bool on)
{
    task_ = on && isTaskSupported();
    announce(SMOM_TASK);
}

void SyncMailOptionsModel::syncNote(bool on)
{
    note_ = on && isNoteSupported();
    announce(SMOM_NOTE);
}

void SyncMailOptionsModel::syncPost(bool on)
{
    post_ = on && isPostSupported();
    announce(SMOM_POST);
}

// Compares the whole value with single kinds: 6, mail and contact together, matches no case and
// just tells the rule. A known kind tells it twice, through announce and again at the end.
void SyncMailOptionsModel::syncItemType(unsigned long kind, bool on)
{
    switch (kind) {
    case KIND_MAIL:
        syncMail(on);
        break;
    case KIND_CONTACT:
        syncContact(on);
        break;
    case KIND_NOTE:
        syncNote(on);
        break;
    case KIND_CALENDAR:
        syncCalendar(on);
        break;
    case KIND_TASK:
        syncTask(on);
        break;
    case KIND_POST:
        syncPost(on);
        break;
    default:
        break;
    }
    tellRule();
}

bool SyncMailOptionsModel::isItemTypeToSync(unsigned long kind) const
{
    switch (kind) {
    case KIND_MAIL:
        return mail_;
    case KIND_CONTACT:
        return contact_;
    case KIND_NOTE:
        return note_;
    case KIND_CALENDAR:
        return calendar_;
    case KIND_TASK:
        return task_;
    case KIND_POST:
        return post_;
    default:
        return false;
    }
}

void SyncMailOptionsModel::setMailDateFilter(int value)
{
    mailDateFilter_ = value;
    announce(SMOM_MAIL);
}

void SyncMailOptionsModel::setMailSizeFilter(int value)
{
    mailSizeFilter_ = value;
    announce(SMOM_MAIL);
}

void SyncMailOptionsModel::setCalendarDateFilter(int value)
{
    calendarDateFilter_ = value;
    announce(SMOM_CALENDAR);
}

void SyncMailOptionsModel::setSupportedItems(int kinds)
{
    // Going through unsigned int keeps a negative argument from spreading its sign over the upper
    // half of a 64-bit unsigned long. A mask of 6 has bits 2 and 4 set, so mail and contact count
    // as supported.
    supported_ = static_cast<unsigned long>(static_cast<unsigned int>(kinds));
    if (!updating_)
        emit signal_modelUpdated(SMOM_ALL);
    tellRule();
}

void SyncMailOptionsModel::setSelectedSource(const QString& source)
{
    selectedSource_ = source;
    // Sent before the batch opens, since updating_ would hold it back afterwards. It is skipped
    // when the caller already has a batch open.
    if (!updating_)
        emit signal_modelChanged(SMOM_SOURCE);
    beginUpdate();
    if (!controller_.isNull()) {
        // Supported kinds come first: choices set through the sync operations would otherwise be
        // masked by the previous source's bits.
        controller_->retrieveSupportedItemsMailer(this);
        controller_->retrieveSelectedItemsMailer(this);
    }
    // Inside a caller's batch this lowers the depth, and the update waits for the outer endUpdate.
    endUpdate();
    tellRule();
}

void SyncMailOptionsModel::setOWAConfig(QString mail, QString server, QString login, QString password, int port)
{
    owaMail_ = mail;
    owaServer_ = server;
    owaLogin_ = login;
    owaPassword_ = password;
    owaPort_ = port;
    // Sends the signals itself instead of calling announce, so an account change does not tell the
    // mail rule.
    if (!updating_) {
        emit signal_modelChanged(SMOM_OWA);
        emit signal_modelUpdated(SMOM_OWA);
    }
}

void SyncMailOptionsModel::cancelModifications()
{
    // Goes out even during a batch, and before the controller is asked, so direct receivers still
    // see the modified values.
    emit signal_modelChanged(SMOM_CANCEL);
    if (!controller_.isNull())
        controller_->retrieveCurrentMailer(this);
    tellRule();
}

void SyncMailOptionsModel::forceSave()
{
    // Stores nothing and ignores an open batch; the signal is its whole effect.
    emit signal_modelChanged(SMOM_ALL);
}

void SyncMailOptionsModel::stopAction()
{
    if (!treeModel_.isNull())
        treeModel_->stopAction();
}

QList<MailerFolderItem> SyncMailOptionsModel::getFolders()
{
    QList<MailerFolderItem> folders;
    // With no receiver connected, the list comes back empty.
    emit signal_getMailerFolders(folders);
    return folders;
}

bool SyncMailOptionsModel::isFolderSelected(QString first, QString second)
{
    bool selected = false;
    // Direct receivers run in the order of connection, so the last one to write decides. With
    // none, the answer is false.
    emit signal_isFolderSelected(first, second, selected);
    return selected;
}

void SyncMailOptionsModel::setFolderSelected(QString first, QString second, bool selected)
{
    emit signal_setFolderSelected(first, second, selected);
}

void SyncMailOptionsModel::beginUpdate()
{
    updating_ = true;
    ++depth_;
}

void SyncMailOptionsModel::endUpdate()
{
    --depth_;
    if (depth_ > 0)
        return;
    // The batch's one announcement; a stray end counts as the end of one.
    // The batch is over before it is announced, so that what a receiver
    // changes is announced too.
    updating_ = false;
    // Left at -1 by a stray end, the depth would be 0 after the next beginUpdate, and a nested
    // batch would then end the outer one early.
    depth_ = 0;
    emit signal_modelUpdated(SMOM_ALL);
}

void SyncMailOptionsModel::initializeData()
{
    if (!controller_.isNull())
        controller_->retrieveAvailableMailer(this);
    // This path ends without signal_modelInitialized, so a receiver cannot count on that signal
    // after each call.
    if (availableSources_.isEmpty())
        return;
    if (!controller_.isNull())
        controller_->retrieveCurrentMailer(this);
    // A copy, because setSelectedSource takes a reference and writes the member while it runs.
    const QString source = selectedSource_;
    if (source != QLatin1String("outlook") && source != QLatin1String("outlook_express") &&
        source != QLatin1String("windows_mail") && !source.isEmpty())
        return;
    setSelectedSource(source);
    // setSelectedSource has closed its batch by now, so without an outer batch the SMOM_ALL update
    // precedes this signal.
    emit signal_modelInitialized();
    tellRule();
}

} // namespace model
} // namespace qx
