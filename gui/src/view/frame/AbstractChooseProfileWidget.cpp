/*
 * Gives the virtual functions empty bodies, so a derived chooser overrides only those it needs;
 * the constructor just keeps the shared login model.
 */
#include "view/frame/AbstractChooseProfileWidget.h"

namespace qx {
namespace view {

AbstractChooseProfileWidget::AbstractChooseProfileWidget(QSharedPointer<model::LoginProfileModel> login,
                                                         QWidget* parent)
    : QWidget(parent), m_login(login)
{
}

AbstractChooseProfileWidget::~AbstractChooseProfileWidget() = default;

// The list is not stored: m_profiles stays empty unless a derived class fills it.
void AbstractChooseProfileWidget::setProfileList(QList<QSharedPointer<model::ProfileModel>>&) {}

void AbstractChooseProfileWidget::slot_profileOpenError(bool) {}

void AbstractChooseProfileWidget::slot_profileDeletedUpdate() {}

void AbstractChooseProfileWidget::slot_clickedPinCode(QString) {}

void AbstractChooseProfileWidget::slot_changeStateDirection(bool) {}

} // namespace view
} // namespace qx
