#include "view/settings/AdvancedSettingsWidget.h"

#include "ui_AdvancedSettingsWidget.h"

#include "model/BackupProfileModel.h"

namespace qx {
namespace view {

AdvancedSettingsWidget::AdvancedSettingsWidget(QSharedPointer<model::BackupProfileModel> profile,
                                               QWidget* parent, bool inPopupWindow)
    : QWidget(parent), uiForm_(new Ui::AdvancedSettingsWidget), profileModel_(profile),
      inPopupWindow_(inPopupWindow)
{
    uiForm_->setupUi(this);
}

AdvancedSettingsWidget::~AdvancedSettingsWidget() = default;

} // namespace view
} // namespace qx
