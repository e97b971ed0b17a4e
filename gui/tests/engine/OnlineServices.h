#pragma once
// The online services of an engine test, played by the engine's loopback
// HTTPS test service: the test installation pointed at it, the account
// service (test partner keys) with one account and the terms countries
// "FR" and "DE", and the storage service of that account with its "Backup"
// resource and 1024 of 2048 bytes used. Members go in the reverse order of
// their making; the engine must be ended first.
//
// useOnlineEdition(): a test edition the engine finds the service's partner
// by ("MORVANEONLINE"), with the install path <home>/device.
//
// openOnlineProfile(controller): once the engine started, a new profile
// "online" made the login model's and the engine's current one; null when
// the engine refused it or did not load it within 20 s.
//
// fillOnlineForm(form, email, password, creation): the account form filled
// in as a user does (in creation mode also the confirmation, the first
// country and the terms), then checked.

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "core/EngineText.h"
#include "core/InstallPathSingleton.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "view/online/OnlineFormWidget.h"

#include "support/AccountServiceFake.h"
#include "support/HttpsTestService.h"
#include "support/OnlineTestInstallation.h"
#include "support/StorageServiceFake.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>

#include <memory>
#include <string>

namespace qx {
namespace test {

struct OnlineServices {
    OnlineServices(const std::string& login, const std::string& password, const std::string& storageId)
        : installation(new OnlineTestInstallation),
          service(new HttpsTestService(installation->serverCertificate()))
    {
        installation->pointAt(service->baseUrl());
        accounts.reset(new AccountServiceFake(*service, OnlineTestInstallation::kWebKey,
                                              OnlineTestInstallation::kPartnerId));
        accounts->addAccount(login, password, "C2", storageId, "uat-2");
        accounts->setSlaCountries({"FR", "DE"});
        storage.reset(new StorageServiceFake(*service, OnlineTestInstallation::kStorageKey, storageId));
        resource = storage->addResource("Backup");
        storage->setSpace("1024", "2048");
    }

    std::unique_ptr<OnlineTestInstallation> installation;
    std::unique_ptr<HttpsTestService> service;
    std::unique_ptr<AccountServiceFake> accounts;
    std::unique_ptr<StorageServiceFake> storage;
    std::string resource;
};

inline QSharedPointer<edition::TestEdition> useOnlineEdition()
{
    core::ActionControllerLazyFactory::reset();
    core::InstallPathSingleton::resetForTesting();
    const QSharedPointer<edition::TestEdition> edition = edition::makeTest();
    edition->setBrandingName("MORVANEONLINE");
    const QString data = QDir::homePath() + "/device";
    QDir().mkpath(data);
    core::InstallPathSingleton::setInstallPath(data, false);
    return edition;
}

inline QSharedPointer<model::BackupProfileModel> openOnlineProfile(core::BackupActionController& controller)
{
    QSharedPointer<model::BackupProfileModel> profile(new model::BackupProfileModel);
    model::ModelLazyFactory::getLoginProfileModel()->setProfile(profile);
    if (core::fromEngine(qxBackup_CreateProfile(L"online", L"", nullptr)) != QLatin1String("SUCCESS"))
        return QSharedPointer<model::BackupProfileModel>();
    QSignalSpy loaded(&controller, &core::BackupActionController::signal_loggedIn);
    if (!controller.setCurrentProfile("online", "") || !(loaded.wait(20000) || !loaded.isEmpty()))
        return QSharedPointer<model::BackupProfileModel>();
    return profile;
}

inline void fillOnlineForm(view::OnlineFormWidget& form, const QString& email, const QString& password,
                           bool creation)
{
    form.findChild<QLineEdit*>("emailLineEdit")->setText(email);
    form.findChild<QLineEdit*>("passwordLineEdit")->setText(password);
    if (creation) {
        form.findChild<QLineEdit*>("confirmPasswordLineEdit")->setText(password);
        form.findChild<QComboBox*>("countriesList")->setCurrentIndex(1);
        form.findChild<QCheckBox*>("acceptEulaCheck")->click();
    }
    QMetaObject::invokeMethod(&form, "slot_validateForm");
}

} // namespace test
} // namespace qx
