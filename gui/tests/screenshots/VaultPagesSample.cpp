/*
 * Brings the vault's first pages into a chosen state by scripting the fake engine and then working
 * the page's own widgets as a user would. Each function sets the edition's look, prepares drives
 * or vaults, builds the page and only then fills fields or clicks buttons. The widgets are found
 * by object name, so a name changed in a view must be changed here too. The current vault sits in
 * the shared login profile model, where newVault() replaces it.
 */
#include "VaultPagesSample.h"

#include "../support/ScriptedDrives.h"
#include "FakeEngine.h"
#include "branding/BrandingSingleton.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/RequestResult.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "view/login/InstallWidgetv2.h"
#include "view/vault/DeleteProfileWidget.h"
#include "view/vault/LockvaneLoginWidget.h"
#include "view/vault/LockvaneSetupWidget.h"
#include "view/vault/PasswordHintWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

namespace screenshots {

// Branding, style sheet and language are application-wide and stay for whatever is built next, so
// each sample calls this before its first widget. The application object must exist, and init()
// must come before the style sheet is read from the branding.
void vaultEditionLook()
{
    qx::branding::BrandingSingleton::init("LOCKVANEBRELLON", "/Applications/Morvane/MorvaneBackup.app");
    qApp->setStyleSheet(qx::branding::BrandingSingleton::getBranding()->getStyleSheet());
    qx::core::AppActionController::getInstance()->setLanguage("EN");
}

namespace {


// Two vaults, the first with its hint.
void scriptVaults()
{
    qx::fake::setAnswer("qxBackup_ListProfiles",
                        qx::fake::Answer(L"<profiles><name>Travel papers</name><name>Family</name></profiles>"));
    // Worked out anew at each call: the first argument is the profile's name and replaces %1, so
    // asking for "Family" returns a profile with that login name. The hint is the same for each
    // name.
    qx::fake::setAnswer("qxBackup_ReadProfile", [](const qx::fake::Call& call) {
        const QString name = QString::fromStdWString(call.args.at(0));
        return qx::fake::Answer(QString("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<profile version=\"2\">"
                                        "<profileinfo uid=\"uid\"><login name=\"%1\" hostPlatform=\"mac\" />"
                                        "<encryption doCrypt=\"true\" recovery=\"Our first street\" />"
                                        "</profileinfo><options><gui language=\"EN\" /><syncRules /></options>"
                                        "</profile>")
                                    .arg(name)
                                    .toStdWString());
    });
}

// Returns the same object that it puts into the login profile model, so a caller can pass it on to
// a dialog.
QSharedPointer<qx::model::BackupProfileModel> newVault()
{
    QSharedPointer<qx::model::BackupProfileModel> vault(new qx::model::BackupProfileModel);
    vault->setEncrypted(true);
    vault->setProfileName("My Vault");
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(vault);
    return vault;
}

} // namespace

QWidget* installPage(InstallState state)
{
    vaultEditionLook();
    // The drives are scripted before the page is built. Default and Checked share the last set and
    // differ only in the click further down.
    if (state == InstallState::NoDrive)
        qx::test::scriptDrives({});
    else if (state == InstallState::Low)
        qx::test::scriptDrives({"BACKUP KEY|REMOVABLE|31|7629|/media/key|USB flash drive, almost full",
                      "Photos|FIXED|12|476940|/media/photos|External hard drive, almost full",
                      "MP3 Player|REMOVABLE|8|3814|/media/mp3|MP3 music player"});
    else
        qx::test::scriptDrives({"Photos|FIXED|231544|476940|/media/photos|External hard drive",
                      "BACKUP KEY|REMOVABLE|6120|7629|/media/key|USB flash drive",
                      "Office share|REMOTE|1048576|2097152|/net/office|Network drive"});
    auto* page = new qx::view::InstallWidgetv2;
    page->slot_localize();
    if (state == InstallState::Checked) {
        // The user's choice survives only once the page has shown.
        page->show();
        page->findChild<QPushButton*>("hardButtonv3")->click();
    }
    return page;
}

QWidget* vaultSetupError()
{
    vaultEditionLook();
    newVault();
    auto* page = new qx::view::LockvaneSetupWidget;
    page->findChild<QLineEdit*>("vaultNameValue")->setText("Travel papers");
    page->findChild<QLineEdit*>("passwordValue")->setText("Tr4vel!2024");
    page->findChild<QLineEdit*>("passwordConfValue")->setText("Tr4vel!2024");
    page->findChild<QLineEdit*>("hintValue")->setText("Our first street");
    page->findChild<QCheckBox*>("acceptEulaCheck")->setChecked(true);
    // The reminder is a dialog of its own: not part of this picture.
    QObject::disconnect(page->passwordForm(), &qx::view::PasswordHintWidget::signal_displayRemindPwdMsg, nullptr,
                        nullptr);
    // Follows the disconnect, so that a reminder raised from here on opens no dialog, and follows
    // the fields, so that they are already filled.
    page->passwordForm()->retreiveModel();
    // The result is handed straight to the slot that displays it, so no creation has to run and
    // fail first.
    page->slot_displayProfileCreationMessage(
        qx::core::RequestResult::fromValue("65719", "MEDIUM", "EXISTING", true));
    return page;
}

QWidget* vaultSetupRefusedName(bool tooLong)
{
    vaultEditionLook();
    newVault();
    auto* page = new qx::view::LockvaneSetupWidget;
    // "Travel papers " has 14 characters, so 20 repeats give a name of 280. The other case is
    // short and is refused for its tab.
    page->findChild<QLineEdit*>("vaultNameValue")
        ->setText(tooLong ? QString("Travel papers ").repeated(20) : QString("Travel\tpapers"));
    // The two passwords agree and the licence box is ticked, which leaves the name as the thing to
    // refuse.
    page->findChild<QLineEdit*>("passwordValue")->setText("Tr4vel!2024");
    page->findChild<QLineEdit*>("passwordConfValue")->setText("Tr4vel!2024");
    page->findChild<QCheckBox*>("acceptEulaCheck")->setChecked(true);
    QObject::disconnect(page->passwordForm(), &qx::view::PasswordHintWidget::signal_displayRemindPwdMsg, nullptr,
                        nullptr);
    page->passwordForm()->retreiveModel();
    return page;
}

QWidget* vaultLoginHint()
{
    vaultEditionLook();
    // Scripted before the page is constructed, so that its list and hint come from these answers.
    scriptVaults();
    auto* page = new qx::view::LockvaneLoginWidget(true);
    page->findChild<QPushButton*>("hintLink")->click();
    return page;
}

QWidget* deleteVault(bool secondStage)
{
    vaultEditionLook();
    auto* dialog = new qx::view::DeleteProfileWidget(newVault());
    // click() also emits clicked(), which setChecked() would not, so the dialog reacts as it does
    // to a user.
    dialog->findChild<QCheckBox*>("confirmDeleteCheckBox")->click();
    // The second stage is reached from the first, with the box already ticked.
    if (secondStage)
        dialog->translateDeleteDialog();
    return dialog;
}

QWidget* vaultReentry()
{
    vaultEditionLook();
    newVault();
    // The verifier holds the right password, while the field below gets "travel2024". The two
    // differ, so the click ends in the page's wrong-password state.
    qx::model::ModelLazyFactory::getLoginProfileModel()->passwordVerifier().set("Tr4vel!2024");
    auto* page = new qx::view::LockvaneSleepLoginWidget;
    page->findChild<QLineEdit*>("passwordLineEdit")->setText("travel2024");
    page->findChild<QPushButton*>("loginBtn")->click();
    return page;
}

} // namespace screenshots
