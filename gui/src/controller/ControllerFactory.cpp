/*
 * Plugs the online views into FlowDialogs and then picks the application controller by edition.
 * The makers are set first, so they are already in place when a controller is obtained here.
 */
#include "controller/ControllerFactory.h"

#include "branding/BrandingSingleton.h"
#include "controller/AbstractMailerController.h"
#include "controller/FlowDialogs.h"
#include "controller/LockvaneController.h"
#include "controller/LockvaneManagerController.h"
#include "view/online/OnlineLogOutWidget.h"
#include "view/online/OnlineSpaceWidget.h"
#include "view/online/SlaDialog.h"

namespace qx {
namespace controller {

QSharedPointer<AbstractAppController> ControllerFactory::createAppController()
{
    // The online account controller asks the online views for its terms
    // dialog.
    FlowDialogs::setTermsDialogMaker(&view::SlaDialog::makeForController);
    // The settings panel's online space bar.
    FlowDialogs::setSpaceBarMaker([](QWidget* parent) {
        auto* bar = new view::OnlineSpaceWidget(parent);
        FlowDialogs::SpaceBar made;
        made.widget = bar;
        // The closure holds a plain pointer that does not keep the bar alive, so it may be called
        // only while the widget exists.
        made.updateSpaceBar = [bar](qint64 used, qint64 total) { bar->updateSpaceBar(used, total); };
        return made;
    });
    // The settings panel's logged-in account panel.
    FlowDialogs::setAccountPanelMaker(&view::OnlineLogOutWidget::makeForSettings);
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    // With no edition object the condition is false and the LockvaneController branch is taken.
    if (!edition.isNull() && edition->isBackupManager())
        return LockvaneManagerController::getInstance();
    return QSharedPointer<AbstractAppController>(new LockvaneController);
}

QSharedPointer<AbstractMailerController> ControllerFactory::createMailerController()
{
    // No controller is made here, so a caller has to test the pointer before using it.
    return QSharedPointer<AbstractMailerController>();
}

} // namespace controller
} // namespace qx
