#pragma once
// The factory of the widgets an edition may replace, made as a local object
// where one is needed. No edition of this program has a profile chooser:
// createChooseProfileWidget answers an empty pointer, and the login window
// copes with it.
//
// The update download window: createDownloadProgressDialog answers a new
// one over the model, shared; newDownloadDialog is the flow controllers'
// maker of it (controller::FlowDialogs::DownloadDialogMaker, registered at
// start-up): a new window showing `message` on its progress line, owned by
// the caller.
//
// Threads: the GUI thread only.

#include <QSharedPointer>

class QDialog;
class QString;
class QWidget;

namespace qx {
namespace model {
class DownloadUpdateModel;
class LoginProfileModel;
}

namespace view {

class AbstractChooseProfileWidget;
class DownloadProgressDialog;

class QtWidgetFactory {
  public:
    virtual ~QtWidgetFactory() = default;

    virtual QSharedPointer<AbstractChooseProfileWidget>
    createChooseProfileWidget(QSharedPointer<model::LoginProfileModel> login, QWidget* parent);

    virtual QSharedPointer<DownloadProgressDialog>
    createDownloadProgressDialog(QSharedPointer<model::DownloadUpdateModel> model, QWidget* parent);

    static QDialog* newDownloadDialog(QSharedPointer<model::DownloadUpdateModel> model, const QString& message,
                                      QWidget* parent);
};

} // namespace view
} // namespace qx
