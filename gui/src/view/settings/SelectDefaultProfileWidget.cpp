/*
 * Keeps a combo box of profile names in step with the profile manager and writes the selected name
 * back to it. The name is written by two paths: dataChanged() after a refill, and
 * slot_indexChanged() after a choice. Blocking the box's signals during the refill keeps the two
 * apart.
 */
#include "view/settings/SelectDefaultProfileWidget.h"

#include "ui_SelectDefaultProfileWidget.h"

#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/ProfileTupple.h"
#include "model/AbstractProfileManager.h"
#include "model/ModelLazyFactory.h"

#include <QSignalBlocker>

namespace qx {
namespace view {

SelectDefaultProfileWidget::SelectDefaultProfileWidget(QWidget* parent)
    : DefaultView(parent), ui_(new Ui::SelectDefaultProfileWidget),
      profileManager_(model::ModelLazyFactory::getProfileManager())
{
    ui_->setupUi(this);
    connect(ui_->combobox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &SelectDefaultProfileWidget::slot_indexChanged);
    slot_localize();
    if (profileManager_) {
        connect(profileManager_.data(), &model::AbstractProfileManager::dataChanged, this,
                qOverload<>(&SelectDefaultProfileWidget::dataChanged));
    }
    // Fills the box for the first time, as the signal reports later changes only.
    dataChanged();
}

SelectDefaultProfileWidget::~SelectDefaultProfileWidget() = default;

void SelectDefaultProfileWidget::slot_localize()
{
    ui_->speach->setText(
        core::AppActionController::translate(QStringLiteral("QT_BCKP_SELECT_PROFILE_BACKUPMANAGER_SPEACH")));
}

void SelectDefaultProfileWidget::dataChanged()
{
    if (!profileManager_ || !profileManager_->isInstalled()) {
        hide();
        return;
    }
    show();
    QList<core::ProfileTupple> profiles;
    // Without a controller the list stays empty and is handled like a computer with no profiles:
    // the state says so, and an empty name is recorded.
    if (const QSharedPointer<core::BackupActionController> controller =
            core::BackupActionController::getInstance())
        profiles = controller->listProfilesForCurrentComputer(false);
    profileManager_->setState(profiles.isEmpty() ? model::IPM_INSTALLED_NO_PROFILE
                                                 : model::IPM_INSTALLED_WITH_PROFILE);
    {
        // The refill's own index changes are not choices.
        const QSignalBlocker blocker(ui_->combobox);
        ui_->combobox->clear();
        for (const core::ProfileTupple& profile : profiles) {
            ui_->combobox->addItem(profile.name);
            // The item just added is the last one. With A, B and C where B is the default, the
            // count is 2 after B, so index 1 is selected. If several are flagged, the last wins;
            // if none is, QComboBox keeps the first item it received.
            if (profile.isDefault)
                ui_->combobox->setCurrentIndex(ui_->combobox->count() - 1);
        }
    }
    // Needed because the blocked signals kept slot_indexChanged() from recording the new current
    // item.
    profileManager_->setDefaultProfile(ui_->combobox->currentText());
}

void SelectDefaultProfileWidget::slot_indexChanged(int index)
{
    // An index of -1, meaning no current item, gives an empty name.
    if (profileManager_)
        profileManager_->setDefaultProfile(ui_->combobox->itemText(index));
}

} // namespace view
} // namespace qx
