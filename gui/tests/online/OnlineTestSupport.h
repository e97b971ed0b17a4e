#pragma once
// What the online views' tests share: a fresh fake engine, action
// controllers and online account controller in an edition of the test's
// choice, texts "T(key)" (the size sentences with their placeholders), an
// open profile, and engine events handed to the backup controller's poller.

#include "branding/EditionSupport.h"
#include "branding/TestEdition.h"
#include "controller/OnlineBackupController.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "support/BackupCalls.h"

#include <QStringList>

namespace onlinetest {

// The texts of the fake engine, but for the sentences that take sizes.
inline void answerTexts()
{
    qx::fake::setAnswer("qxAPP_Translate", [](const qx::fake::Call& call) {
        const std::wstring key = call.args.at(0);
        if (key == L"QT_BCKP_ONLINE_SIZE_ESTIMATOR")
            return qx::fake::Answer(L"used %1 of %2");
        if (key == L"QT_BCKP_ONLINE_SIZE_ESTIMATOR_UNLIMITED")
            return qx::fake::Answer(L"used %1, unlimited");
        return qx::fake::Answer(L"T(" + key + L")");
    });
}

// The engine can run online backups.
inline void answerOnlineSupported(bool supported)
{
    qx::fake::setAnswer(
        "qxBackup_EngineCapabilities",
        qx::fake::Answer(supported ? L"<capabilities><supportOnline>1</supportOnline></capabilities>"
                                   : L"<capabilities><supportOnline>0</supportOnline></capabilities>"));
}

// Everything fresh; the online account controller connected to the new
// backup controller before any view.
inline QSharedPointer<edition::TestEdition> freshStart()
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    const QSharedPointer<edition::TestEdition> edition = edition::makeTest();
    answerTexts();
    answerOnlineSupported(true);
    qx::controller::OnlineBackupController::getInstance()->resetForTesting();
    qx::fake::clearCalls();
    return edition;
}

inline void finish()
{
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(
        QSharedPointer<qx::model::ProfileModel>());
    qx::core::ActionControllerLazyFactory::reset();
    qx::controller::OnlineBackupController::getInstance()->resetForTesting();
}

inline QSharedPointer<qx::model::BackupProfileModel> openProfile(const QString& login)
{
    const QSharedPointer<qx::model::BackupProfileModel> profile(new qx::model::BackupProfileModel);
    profile->setProfileName("vault");
    profile->setOnlineLogin(login);
    profile->setProviderID("2");
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(profile);
    return profile;
}

// Hands one event to the poller and lets it dispatch.
inline void deliver(const QString& event)
{
    qx::fake::pushEvent(event.toStdWString());
    qx::core::BackupActionController::getInstance()->slot_pollerTimer();
}

// The calls of the named functions so far, "name(arg,...)".
using qx::test::callsOf;

} // namespace onlinetest
