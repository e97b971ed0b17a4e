/*
 * Shows damage to a vault in four widgets. Three are messages made directly by DamageMessages from
 * hand-written damage, while the login window is built over answers scripted in the fake engine,
 * which therefore have to be set before it is constructed. Each function sets the edition's look
 * first, so that style and language are in force when its widget is made.
 */
#include "VaultDamageSample.h"

#include "../support/ScriptedVaults.h"
#include "FakeEngine.h"
#include "VaultPagesSample.h"
#include "controller/DamageMessages.h"
#include "core/StoreDamage.h"
#include "view/frame/MessageDialog.h"
#include "view/vault/LockvaneLoginWindow.h"
#include "view/vault/LockvaneLoginWidget.h"

#include <QComboBox>

namespace screenshots {

namespace {

// A long path without spaces, as a drive's label may give.
const char* const kVaults = "/media/anna/BACKUP_KEY_2026_FAMILY/My_Vaults";

// Only the kind of damage and the count differ between callers: the cut catalogue passes -1, the
// folder damage 2.
qx::core::StoreDamage catalogueDamage(const char* damage, qint64 count)
{
    qx::core::StoreDamage made;
    made.store = "catalogue";
    made.damage = damage;
    made.code = "79";
    made.count = count;
    made.path = QString(kVaults) + "/Travel papers/database.db";
    return made;
}

} // namespace

QWidget* damagedCatalogueMessage()
{
    vaultEditionLook();
    return qx::controller::DamageMessages::makeCatalogueMessage(catalogueDamage("cut", -1));
}

QWidget* damagedVaultAtLogin()
{
    vaultEditionLook();
    qx::fake::setAnswer("qxBackup_IsConfigFound", qx::fake::Answer(L"true"));
    qx::test::scriptVaults({"Family|EN|Our first street"});
    // The damaged vault stands last in this answer, and the selection below relies on that place.
    qx::fake::setAnswer("qxBackup_ListProfilesExt",
                        qx::fake::Answer(L"<profiles><profile name=\"Family\" isDefault=\"false\" doCrypt=\"true\" "
                                         L"recovery=\"\" /><profile name=\"Travel papers\" isDefault=\"false\" "
                                         L"doCrypt=\"false\" recovery=\"\" damaged=\"settings\" /></profiles>"));
    auto* window = new qx::view::LockvaneLoginWindow;
    if (window->loginPage() != nullptr) {
        QComboBox* list = window->loginPage()->findChild<QComboBox*>("vaultList");
        // Picks the last entry; an empty list would give -1, which means no selection.
        if (list != nullptr)
            list->setCurrentIndex(list->count() - 1);
    }
    return window;
}

QWidget* damagedVaultMessage()
{
    vaultEditionLook();
    return qx::controller::DamageMessages::makeVaultMessage("Travel papers", "settings",
                                                            QString(kVaults) + "/Travel papers/qxOptions.xml");
}

QWidget* folderDamageMessage()
{
    vaultEditionLook();
    return qx::controller::DamageMessages::makeFolderMessage(catalogueDamage("folders", 2));
}

} // namespace screenshots
