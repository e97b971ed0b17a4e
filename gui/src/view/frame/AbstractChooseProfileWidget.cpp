#include "view/frame/AbstractChooseProfileWidget.h"

namespace qx {
namespace view {

AbstractChooseProfileWidget::AbstractChooseProfileWidget(QSharedPointer<model::LoginProfileModel> login,
                                                         QWidget* parent)
    : QWidget(parent), m_login(login)
{
}

AbstractChooseProfileWidget::~AbstractChooseProfileWidget() = default;

void AbstractChooseProfileWidget::setProfileList(QList<QSharedPointer<model::ProfileModel>>&) {}

} // namespace view
} // namespace qx
