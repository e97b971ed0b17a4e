/*
 * Creates the download window in two forms: in a shared pointer that deletes it with its last
 * holder, or as a plain pointer with its message already set. Both hand the caller's share of the
 * model on to the window.
 */
#include "view/frame/QtWidgetFactory.h"

#include "view/frame/AbstractChooseProfileWidget.h"
#include "view/login/DownloadProgressDialog.h"

namespace qx {
namespace view {

QSharedPointer<AbstractChooseProfileWidget>
QtWidgetFactory::createChooseProfileWidget(QSharedPointer<model::LoginProfileModel>, QWidget*)
{
    return QSharedPointer<AbstractChooseProfileWidget>();
}

QSharedPointer<DownloadProgressDialog>
QtWidgetFactory::createDownloadProgressDialog(QSharedPointer<model::DownloadUpdateModel> model, QWidget* parent)
{
    return QSharedPointer<DownloadProgressDialog>(new DownloadProgressDialog(std::move(model), parent));
}

QDialog* QtWidgetFactory::newDownloadDialog(QSharedPointer<model::DownloadUpdateModel> model, const QString& message,
                                            QWidget* parent)
{
    auto* dialog = new DownloadProgressDialog(std::move(model), parent);
    dialog->setProgressMessage(message);
    return dialog;
}

} // namespace view
} // namespace qx
