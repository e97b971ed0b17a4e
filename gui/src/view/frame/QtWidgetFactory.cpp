#include "view/frame/QtWidgetFactory.h"

#include "view/frame/AbstractChooseProfileWidget.h"

namespace qx {
namespace view {

QSharedPointer<AbstractChooseProfileWidget>
QtWidgetFactory::createChooseProfileWidget(QSharedPointer<model::LoginProfileModel>, QWidget*)
{
    return QSharedPointer<AbstractChooseProfileWidget>();
}

} // namespace view
} // namespace qx
