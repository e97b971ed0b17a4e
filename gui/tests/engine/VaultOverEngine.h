#pragma once
// A vault made and opened over the real engine: startWithVault(data, name)
// makes the process's edition the vault edition, starts the engine on the
// data folder (also the install folder), creates the vault with the
// password kVaultPassword and loads it as the login profile; null when any
// step failed. Shared by the tests of the vault's views over the engine.
//
// startShippedVault(install, name) does the same as the shipped program:
// its edition is the one main.cpp's product line picks through
// BrandingSingleton (not a test edition), with its bundle in the install
// folder, and the vault lies in that edition's data folder there.

#include "engine/OverEngine.h"

#include "branding/BrandingSingleton.h"
#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "core/InstallPathSingleton.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"

#include <QDir>
#include <QObject>
#include <QSharedPointer>
#include <QString>

namespace qx {
namespace test {

const char* const kVaultPassword = "a secret";

// The product line the shipped program passes to its start-up (main.cpp).
const char* const kShippedProductLine = "LOCKVANEBRELLON";

// The engine started on the install folder, the vault made and opened.
inline QSharedPointer<model::BackupProfileModel> openVault(const QString& name)
{
    const QSharedPointer<core::BackupActionController> c = core::BackupActionController::getInstance();
    if (c.isNull())
        return {};
    bool started = false;
    bool created = false;
    bool loaded = false;
    QObject context;
    QObject::connect(c.data(), &core::BackupActionController::signal_engineStarted, &context,
                     [&] { started = true; });
    QObject::connect(c.data(), &core::BackupActionController::signal_requestProcessed, &context,
                     [&](core::lastRequestType_t kind, core::RequestResult result) {
                         if (kind == 5)
                             created = !result.isError();
                         else if (kind == 8)
                             loaded = true;
                     });
    c->setupEngine("1");
    c->startEngine();
    if (!waitFor([&] { return started; }))
        return {};
    QSharedPointer<model::BackupProfileModel> vault(new model::BackupProfileModel);
    vault->setEncrypted(true);
    vault->setProfileName(name);
    vault->setProfilePassword1(kVaultPassword);
    c->createProfile(vault);
    if (!created)
        return {};
    model::ModelLazyFactory::getLoginProfileModel()->setProfile(vault);
    if (!c->setCurrentProfile(name, kVaultPassword) || !waitFor([&] { return loaded; }))
        return {};
    return vault;
}

inline QSharedPointer<model::BackupProfileModel> startWithVault(const QString& data, const QString& name)
{
    edition::makeTest()->setBrandingName("LOCKVANEMORVANE");
    core::ActionControllerLazyFactory::reset();
    core::InstallPathSingleton::resetForTesting();
    QDir().mkpath(data);
    core::InstallPathSingleton::setInstallPath(data, false);
    return openVault(name);
}

inline QSharedPointer<model::BackupProfileModel> startShippedVault(const QString& install, const QString& name)
{
    core::ActionControllerLazyFactory::reset();
    core::InstallPathSingleton::resetForTesting();
    QDir().mkpath(install);
    branding::BrandingSingleton::init(kShippedProductLine, install + "/MorvaneBackup.app");
    core::InstallPathSingleton::setInstallPath(install, false);
    return openVault(name);
}

} // namespace test
} // namespace qx
