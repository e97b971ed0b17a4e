/*
 * Builds the online account views for the screenshot tool: the account form, the country dialog,
 * the space bar, the progress panel and the proxy settings. Each builder applies the shipped
 * edition's look, creates its widget and drives it into the wanted state through named child
 * widgets, slots invoked by name, or signals emitted from the shared controllers. No real service
 * answers, so results and progress events are emitted here, after the receiving widget exists.
 * Renaming a child widget or slot in those views breaks these samples.
 */
#include "OnlineSample.h"

#include "branding/BrandingSingleton.h"
#include "controller/OnlineBackupController.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "view/online/OnlineFormWidget.h"
#include "view/online/OnlineRemoteWidget.h"
#include "view/online/OnlineSpaceWidget.h"
#include "view/online/ProxySettingsWidget.h"
#include "view/online/SlaDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace screenshots {

namespace {

// Repeated by each builder because branding and style sheet are process-wide, and another sample
// may have selected a different product line.
void shippedLook()
{
    qx::branding::BrandingSingleton::init("LOCKVANEBRELLON", "/Applications/Morvane/MorvaneBackup.app");
    qApp->setStyleSheet(qx::branding::BrandingSingleton::getBranding()->getStyleSheet());
    qx::core::AppActionController::getInstance()->setLanguage("EN");
}

// Four entries, because the builders select index 3, counted from 0; with a shorter list that
// index could lie past the end and leave nothing selected.
void countries()
{
    qx::controller::OnlineBackupController::getInstance()->loadSLAList(
        "<result><sla country=\"AT\">Austria</sla><sla country=\"BE\">Belgium</sla>"
        "<sla country=\"FR\">France</sla><sla country=\"DE\">Germany</sla></result>");
}

// Emits the event straight from the controller instead of queueing it in the fake engine. The type
// attribute picks the request type passed along, so the text must be well-formed XML with that
// attribute on its root element.
void event(const QString& text)
{
    QDomDocument document;
    document.setContent(text);
    const QDomElement element = document.documentElement();
    emit qx::core::BackupActionController::getInstance()->signal_processOnlineBackup(
        element, qx::core::BackupActionController::mapCallerToRequestType(element.attribute("type")));
}

} // namespace

QWidget* onlineForm(bool login)
{
    shippedLook();
    countries();
    QSharedPointer<qx::model::BackupProfileModel> vault(new qx::model::BackupProfileModel);
    vault->setProfileName("My Vault");
    vault->setOnlineLogin("alice@example.com");
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(vault);
    auto* form = new qx::view::OnlineFormWidget(nullptr, login);
    form->slot_localize();
    // Showing the form empties its message and passwords.
    form->show();
    if (login) {
        form->findChild<QLineEdit*>("passwordLineEdit")->setText("secret");
        // Validation comes before the click because click() does nothing on a disabled button.
        QMetaObject::invokeMethod(form, "slot_validateForm");
        form->findChild<QPushButton*>("createPushButton")->click();
        // Plays the service's refusal; it follows the click so that the form receives it as the
        // answer to a sent login.
        emit qx::controller::OnlineBackupController::getInstance()->signal_onlineCreateLoginAccountResult(
            "QT_BACKUP_BCKP_ONLINE_ACCOUNT_NOT_EXIST");
        return form;
    }
    form->findChild<QComboBox*>("countriesList")->setCurrentIndex(3);
    form->findChild<QLineEdit*>("passwordLineEdit")->setText("secret1");
    // The two passwords differ on purpose, so the validation below has a mismatch to report.
    form->findChild<QLineEdit*>("confirmPasswordLineEdit")->setText("secret2");
    QMetaObject::invokeMethod(form, "slot_validateForm");
    return form;
}

QWidget* slaDialog()
{
    shippedLook();
    countries();
    auto* dialog = new qx::view::SlaDialog;
    dialog->slot_localize();
    dialog->findChild<QComboBox*>("comboBox")->setCurrentIndex(3);
    dialog->findChild<QCheckBox*>("acceptCheckbox")->click();
    return dialog;
}

// The tool's calls show the range: 1536 MiB of 5120 is 30 %, 4300 is about 84 %, 5000 about 98 %,
// and a total of -1 stands for unlimited space.
QWidget* onlineSpace(long long used, long long total)
{
    shippedLook();
    auto* bar = new qx::view::OnlineSpaceWidget;
    bar->updateSpaceBar(used, total);
    return bar;
}

QWidget* onlineProgress(bool errors)
{
    shippedLook();
    // The panel must exist before the first event, since a signal reaches only receivers already
    // connected.
    auto* panel = new qx::view::OnlineRemoteWidget(nullptr, true);
    event("<event type=\"online_pre_sync_begin\"/>");
    event("<event type=\"online_pre_sync_info\"><count>40</count></event>");
    event("<event type=\"online_pre_sync_end\"/>");
    event("<event type=\"online_backup_begin\"/>");
    // Sends 25 of the 40 announced items, so the run stops partway. With errors, i % 10 == 3 holds
    // for 3, 13 and 23: three failed items and 22 backed up.
    for (int i = 0; i < 25; ++i)
        event(QString("<event type=\"online_backup_item_event\"><status>%1</status></event>")
                  .arg(errors && i % 10 == 3 ? "ERROR" : "BACKEDUP"));
    // Only the run with errors gets an end event; without one the other stays under way.
    if (errors)
        event("<event type=\"online_backup_end\"><status>0</status></event>");
    return panel;
}

QWidget* proxyDialog()
{
    shippedLook();
    auto* dialog = new qx::view::ProxySettingsWidget;
    // Selects manual mode so that the address and port below belong to the choice shown.
    dialog->findChild<QRadioButton*>("manual_proxy_radio")->setChecked(true);
    dialog->findChild<QLineEdit*>("address_edit")->setText("proxy.example.com");
    dialog->findChild<QLineEdit*>("port_edit")->setText("3128");
    return dialog;
}

} // namespace screenshots
