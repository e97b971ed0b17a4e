/*
 * Builds the online panel, the offer band, the logged-in band and the online dialog for the
 * screenshot tool. Each builder first selects a product line, which sets branding, style sheet,
 * language and country list for the whole process, then makes its widget, over a sample vault
 * where one is needed, and localizes it. The vault is also stored in the shared login model, so
 * the latest one built replaces the one before.
 */
#include "OnlinePanelsSample.h"

#include "branding/BrandingSingleton.h"
#include "controller/OnlineBackupController.h"
#include "core/AppActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "view/online/LockvaneOnlineDialog.h"
#include "view/online/MainWindowOnlineLogged.h"
#include "view/online/MainWindowOnlineNotLogged.h"
#include "view/online/OnlinePanelPages.h"
#include "view/online/OnlinePanelWidget.h"

#include <QApplication>
#include <QCheckBox>

namespace screenshots {

namespace {

// The product line must be initialized before getBranding() is asked for the style sheet. Calling
// this at the start of each builder undoes whatever edition the previous sample selected.
void look(const char* productLine)
{
    qx::branding::BrandingSingleton::init(productLine, "/Applications/Morvane/MorvaneBackup.app");
    qApp->setStyleSheet(qx::branding::BrandingSingleton::getBranding()->getStyleSheet());
    qx::core::AppActionController::getInstance()->setLanguage("EN");
    qx::controller::OnlineBackupController::getInstance()->loadSLAList(
        "<result><sla country=\"AT\">Austria</sla><sla country=\"FR\">France</sla></result>");
}

QSharedPointer<qx::model::BackupProfileModel> vault(bool logged, bool visiting)
{
    QSharedPointer<qx::model::BackupProfileModel> profile(new qx::model::BackupProfileModel);
    profile->setProfileName("My Vault");
    if (logged) {
        profile->setOnlineLogin("alice@example.com");
        profile->setOnlinePwd("secret");
        // Sizes are decimal byte counts in text: 1536 << 20 is 1610612736 (1.5 GiB) of 5 << 30,
        // 5368709120 (5 GiB). The LL suffix matters, as 5 << 30 does not fit a 32-bit int.
        profile->setUsedOnlineSpace(QString::number(1536LL << 20));
        profile->setTotalOnlineSpace(QString::number(5LL << 30));
    }
    if (visiting)
        profile->setHostId("another computer");
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(profile);
    return profile;
}

} // namespace

QWidget* onlinePanel(PanelPage page)
{
    // The backup editions show the panel's own title and pages; the vault
    // shows it in its simple version (vault_online_dialog).
    look("MORVANEONLINE");
    // Visit is a logged-in vault that also carries another host id; Create and Login get a vault
    // without an account.
    const QSharedPointer<qx::model::BackupProfileModel> profile =
        vault(page == PanelPage::Logged || page == PanelPage::Visit, page == PanelPage::Visit);
    const qx::view::WidgetLocation location =
        page == PanelPage::Visit ? qx::view::WIDGET_LOCATION_ONLINE_PANEL : qx::view::WIDGET_LOCATION_SETUP;
    auto* panel = new qx::view::OnlinePanelWidget(profile, location, nullptr);
    panel->slot_localize();
    // Login is the creation page with its check box ticked. click() also emits clicked(), which
    // setChecked() would not.
    if (page == PanelPage::Login)
        panel->creationPage()->findChild<QCheckBox*>("logginCheckBox")->click();
    return panel;
}

QWidget* onlineOffer(bool visiting)
{
    look("LOCKVANEBRELLON");
    auto* offer = new qx::view::MainWindowOnlineNotLogged(nullptr);
    offer->slot_localize();
    if (visiting)
        offer->displayVisitMode(true);
    return offer;
}

QWidget* onlineLoggedBand()
{
    look("LOCKVANEBRELLON");
    auto* band = new qx::view::MainWindowOnlineLogged(vault(true, false), nullptr);
    band->slot_localize();
    band->reinitProgressState();
    // Takes the larger value in each direction: a hint of 700x260 would give 906x260.
    band->resize(band->sizeHint().expandedTo(QSize(906, 230)));
    return band;
}

QWidget* vaultOnlineDialog()
{
    look("LOCKVANEBRELLON");
    auto* dialog = new qx::view::LockvaneOnlineDialog(vault(false, false), nullptr);
    dialog->slot_localize();
    // Full opacity keeps whatever lies behind the dialog out of the picture.
    dialog->setWindowOpacity(1.0);
    return dialog;
}

} // namespace screenshots
