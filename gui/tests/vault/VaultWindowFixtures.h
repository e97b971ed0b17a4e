#pragma once
// The vault main window over the fake engine: a fresh engine, edition,
// online controller, "vaultConfig.ini" and login profile (a vault profile
// whose re-entry password is kPassword), the window made over them with its
// folder listed, the signal_showHide calls as text, and answers typed into
// the password re-entry window while its modal loop runs. Shared by the
// main window's tests.

#include "VaultListFixtures.h"
#include "branding/EditionSupport.h"
#include "controller/OnlineBackupController.h"
#include "core/InstallPathSingleton.h"
#include "core/ProfileSettings.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "support/ChildWidget.h"
#include "support/QxTest.h"
#include "view/frame/QxWindow.h"
#include "view/vault/LockvaneMainWindow.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace vaultwindow {

const QString kPassword = QStringLiteral("correct horse");

// Everything fresh, in that edition; the vault profile made the login
// profile.
inline QSharedPointer<qx::model::BackupProfileModel> start(const char* edition = "LOCKVANEBRELLON")
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    edition::make(QString::fromLatin1(edition));
    vaultlist::scriptDevice();
    const QSharedPointer<qx::controller::OnlineBackupController> online =
        qx::controller::OnlineBackupController::getInstance();
    if (!online.isNull())
        online->resetForTesting();
    // The settings files lie under the install folder: one of this run's
    // own, not the program's folder that parallel runs share.
    qx::core::ProfileSettings::resetForTesting();
    const QString install = qx::test::scratchRoot() + QStringLiteral("/install");
    QDir().mkpath(install);
    qx::core::InstallPathSingleton::setInstallPath(install, false);
    QFile::remove(qx::core::ProfileSettings::fileName());
    qx::core::ProfileSettings::resetForTesting();
    QSharedPointer<qx::model::BackupProfileModel> profile(new qx::model::BackupProfileModel);
    profile->setProfileName(vaultlist::kVault);
    const QSharedPointer<qx::model::LoginProfileModel> login =
        qx::model::ModelLazyFactory::getLoginProfileModel();
    login->setProfile(profile);
    login->passwordVerifier().set(kPassword);
    qx::fake::clearCalls();
    return profile;
}

inline void stop()
{
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(
        QSharedPointer<qx::model::ProfileModel>());
    qx::core::ProfileSettings::resetForTesting();
    qx::core::InstallPathSingleton::resetForTesting();
    qx::core::ActionControllerLazyFactory::reset();
}

// The window, its vault's folder listed.
inline std::unique_ptr<qx::view::LockvaneMainWindow> make()
{
    std::unique_ptr<qx::view::LockvaneMainWindow> window(new qx::view::LockvaneMainWindow(false));
    vaultlist::readFolder(QString(), {vaultlist::kVault});
    vaultlist::readFolder(vaultlist::kVault, {"Docs", "Photos", "letter.odt", "notes.txt"});
    // Widgets placed in the shown window show from the event loop.
    QCoreApplication::processEvents();
    qx::fake::clearCalls();
    return window;
}

// The signal_showHide calls, "(shown,announce)" each, space-separated.
inline QString sequence(const QSignalSpy& spy)
{
    QStringList calls;
    for (const QList<QVariant>& call : spy)
        calls << QString("(%1,%2)").arg(call.at(0).toBool() ? "true" : "false",
                                        call.at(1).toBool() ? "true" : "false");
    return calls.join(' ');
}

// Runs `act` on the password window once its modal loop runs; the window is
// rejected after 5 s if still open, so no test hangs on it.
class WhileAsked : public QObject {
  public:
    WhileAsked(qx::view::LockvaneMainWindow& window, std::function<void(qx::view::QxWindow*)> act)
    {
        const QPointer<qx::view::QxWindow> asking = window.sleepLoginWindow();
        QTimer::singleShot(0, this, [asking, act] {
            if (!asking.isNull() && asking->isVisible())
                act(asking.data());
        });
        QTimer::singleShot(5000, this, [asking] {
            if (!asking.isNull() && asking->isVisible())
                asking->reject();
        });
    }
};

inline void type(qx::view::QxWindow* asking, const QString& password)
{
    QLineEdit* field = qx::test::child<QLineEdit>(*asking, "passwordLineEdit");
    QTest::keyClicks(field, password);
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace vaultwindow
