/*
 * Remembers that an update was proposed, grants one turn at a time to ask about it, and runs the
 * question and then the download. The signal caught by follow() sets a waiting flag, which a Turn
 * takes and turns into an open flag until it is destroyed. run() does not look at these flags
 * itself, so the Turn has to outlive the call.
 */
#include "controller/UpdateQuestion.h"

#include "controller/FlowDialogs.h"
#include "core/AppActionController.h"
#include "core/InstallPathSingleton.h"
#include "view/frame/MessageDialog.h"

#include <QDialog>
#include <QPointer>
#include <QScopedPointer>

namespace qx {
namespace controller {

namespace {

bool s_waiting = false;
bool s_open = false;

} // namespace

void UpdateQuestion::follow()
{
    // The controller the guard listens to; a new one (tests) is followed
    // afresh.
    static QPointer<core::AppActionController> followed;
    const QSharedPointer<core::AppActionController> services = core::AppActionController::getInstance();
    // Repeated calls connect once; the QPointer turns null when the controller dies, so a
    // successor is connected even at the same address.
    if (services.isNull() || followed == services.data())
        return;
    followed = services.data();
    QObject::connect(services.data(), &core::AppActionController::signal_proposeUpdateDownload,
                     services.data(), [] {
                         // A proposal made during an open turn is dropped; several before a turn
                         // count as one.
                         if (!s_open)
                             s_waiting = true;
                     });
}

UpdateQuestion::Turn::Turn() : granted_(s_waiting && !s_open)
{
    if (granted_) {
        s_waiting = false;
        s_open = true;
    }
}

UpdateQuestion::Turn::~Turn()
{
    // A refused Turn must leave the flag alone, since it belongs to the one still open.
    if (granted_)
        s_open = false;
}

view::MessageDialog* UpdateQuestion::makeQuestion()
{
    auto* question = new view::MessageDialog;
    question->setTitle(core::AppActionController::translate(QStringLiteral("PRODUCTNAME")));
    question->setInfo(QStringLiteral("QT_SYNC_SHOULD_UPDATE"), true);
    return question;
}

void UpdateQuestion::run(const QSharedPointer<core::AppActionController>& services,
                         const std::function<void(bool)>& tray)
{
    if (services.isNull())
        return;
    QScopedPointer<view::MessageDialog> question(makeQuestion());
    tray(false);
    if (question->exec() == QDialog::Accepted) {
        QScopedPointer<QDialog> download(FlowDialogs::makeDownloadDialog(
            services->getDownloadUpdateModel(),
            core::AppActionController::translate(QStringLiteral("BCKP_UPDATE_DOWNLOADING")), nullptr));
        // Without a window to follow it, no download is started.
        if (!download.isNull()) {
            // Started before exec(), which blocks here until the dialog closes.
            services->startUpdateDownload(core::InstallPathSingleton::getTemporaryUpdatePath());
            tray(false);
            const int completed = download->exec();
            tray(true);
            if (completed != 0)
                services->executeUpdate(true);
            else
                services->stopDownload();
        }
    }
    // An accepted question with a download calls tray with false, false, true, true, so the
    // callback must bear repeats.
    tray(true);
}

void UpdateQuestion::resetForTesting()
{
    s_waiting = false;
    s_open = false;
}

} // namespace controller
} // namespace qx
