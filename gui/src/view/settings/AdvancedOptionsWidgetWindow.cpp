/*
 * Puts an AdvancedSettingsWidget into a QxWindow frame and turns the several ways the dialog can
 * end into one closing of the panel. The constructor builds either variant, connects the panel and
 * translates the texts last. Apply, Cancel and done() all go through closePanel(), whose
 * panelClosed_ flag makes later calls in the same showing do nothing; showEvent() clears it again.
 * closed() is the hook through which the online subclass reports the result.
 */
#include "view/settings/AdvancedOptionsWidgetWindow.h"

#include "branding/BrandingSingleton.h"
#include "branding/IBranding.h"
#include "model/BackupProfileModel.h"
#include "view/settings/AdvancedSettingsWidget.h"

namespace qx {
namespace view {

namespace {

const int kPanelWidth = 820;
// The form's 481 pixels squeeze the online variant's file types above its
// size filter.
const int kPanelMinimumHeight = 510;
const QSize kOnlinePanelSize(800, 350);

void translateButtons(QxWindow& window)
{
    window.translateButton("BCKP_ADVANCED_SETTINGS_PANEL_APPLY_BTN", "BCKP_G_CANCEL", "");
}

void usePopupFlags(QxWindow& window)
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (!edition.isNull())
        window.setWindowFlags(edition->getPopupBorderPolicy());
}

} // namespace

AdvancedOptionsWidgetWindow::AdvancedOptionsWidgetWindow(QSharedPointer<model::BackupProfileModel> profile,
                                                         QWidget* parent)
    : AdvancedOptionsWidgetWindow(profile, parent, Variant::Settings)
{
}

AdvancedOptionsWidgetWindow::AdvancedOptionsWidgetWindow(QSharedPointer<model::BackupProfileModel> profile,
                                                         QWidget* parent, Variant variant)
    : QxWindow(parent, true, false, NoButton, false), profile_(profile),
      panel_(new AdvancedSettingsWidget(profile, this, true))
{
    if (variant == Variant::Settings) {
        resizeToPopup();
        initPopup();
    } else {
        // updateTabList shows the online main option frame, so removeOnlineMainOption has to come
        // after it to keep the frame hidden.
        panel_->updateTabList(model::ONLINE);
        panel_->removeOnlineMainOption();
        panel_->setFixedSize(kOnlinePanelSize);
        setWidget(panel_, false);
        setCloseButtonVisible(false);
        setOKCancelButton(OkCancelButtons);
        translateButtons(*this);
        setLeftRightBorderVisible(false, true);
    }
    initAllConnect();
    if (variant == Variant::Online) {
        // Qt applies a changed modality only when the window is next shown, so the window is
        // hidden first.
        hide();
        setWindowModality(Qt::WindowModal);
        usePopupFlags(*this);
    }
    slot_localize();
}

AdvancedOptionsWidgetWindow::~AdvancedOptionsWidgetWindow()
{
    hide();
    disconnect(this, &QxWindow::signal_clickOkButton, this, &AdvancedOptionsWidgetWindow::slot_OkClicked);
    disconnect(panel_.data(), nullptr, this, nullptr);
}

void AdvancedOptionsWidgetWindow::resizeToPopup()
{
    panel_->setFixedWidth(kPanelWidth);
    // The fixed width clamps the requested 830 pixels back to 820, so in effect only the height
    // changes: 481 becomes 510, while 600 stays 600.
    panel_->resize(panel_->width() + 10, qMax(panel_->height(), kPanelMinimumHeight));
}

void AdvancedOptionsWidgetWindow::initPopup()
{
    setOKCancelButton(OkCancelButtons);
    translateButtons(*this);
    setWidget(panel_, false);
    usePopupFlags(*this);
    setCloseButtonVisible(false);
}

void AdvancedOptionsWidgetWindow::initAllConnect()
{
    // Called once, from the constructor: a second call would double the connections and run the
    // slots twice per signal.
    connect(this, &QxWindow::signal_clickOkButton, this, &AdvancedOptionsWidgetWindow::slot_OkClicked);
    connect(panel_.data(), &AdvancedSettingsWidget::signal_nextStepAllowed, this,
            &AdvancedOptionsWidgetWindow::slot_allowNextStep);
    connect(panel_.data(), &AdvancedSettingsWidget::signal_onlineLogout, this,
            &AdvancedOptionsWidgetWindow::slot_clickCancelButton);
}

QPointer<AdvancedSettingsWidget> AdvancedOptionsWidgetWindow::getAdvancedSettingWidget() const
{
    return QPointer<AdvancedSettingsWidget>(panel_.data());
}

void AdvancedOptionsWidgetWindow::slot_localize()
{
    panel_->slot_localize();
    translateButtons(*this);
    slot_localizeQX();
}

bool AdvancedOptionsWidgetWindow::closePanel()
{
    if (panelClosed_)
        return false;
    panelClosed_ = true;
    panel_->onAdvancedSettingClose();
    return true;
}

void AdvancedOptionsWidgetWindow::slot_OkClicked()
{
    // Written before closing, because closePanel puts the options back on the LOCAL rule while the
    // choices belong to the rule being edited. Closing also stops the estimate that
    // slot_updateModel has just started.
    panel_->slot_updateModel();
    closePanel();
    closed(true);
}

void AdvancedOptionsWidgetWindow::slot_clickCancelButton()
{
    // With the panel closed first, the done() that reject() leads to gets false from closePanel
    // and leaves the announcement to the last line, so closed(false) runs once.
    closePanel();
    reject();
    closed(false);
}

void AdvancedOptionsWidgetWindow::done(int result)
{
    // Every other end (the title bar's close button through the opener's
    // reject, a close asked by code, a reject or accept called directly)
    // closes the panel here, before accepted() or rejected() reach the
    // opener; it counts as a Cancel.
    const bool here = closePanel();
    QxWindow::done(result);
    if (here && result != QDialog::Accepted)
        closed(false);
}

void AdvancedOptionsWidgetWindow::showEvent(QShowEvent* event)
{
    // Shown again (an opener may keep the window): a panel open once more.
    if (panelClosed_) {
        panelClosed_ = false;
        panel_->reopen();
    }
    QxWindow::showEvent(event);
}

void AdvancedOptionsWidgetWindow::slot_allowNextStep(bool allowed)
{
    activateOkButton(allowed);
}

void AdvancedOptionsWidgetWindow::closed(bool) {}

LockvaneAdvancedDialog::LockvaneAdvancedDialog(QSharedPointer<model::BackupProfileModel> profile,
                                               QWidget* parent)
    : AdvancedOptionsWidgetWindow(profile, parent, Variant::Online)
{
}

void LockvaneAdvancedDialog::closed(bool applied)
{
    // Listeners hear of Apply before the dialog is accepted, but of Cancel after it was rejected.
    emit signal_advancedOkClicked(applied);
}

} // namespace view
} // namespace qx
