#pragma once
// The offer to install the companion manager application, shown until the
// process's profile manager (ModelLazyFactory::getProfileManager) first
// says the manager is installed; it then hides itself for good.
//
// The install button asks the engine to install the manager
// (AppActionController::installManagerSoftware) and stays disabled until
// the profile manager's next dataChanged(), which the installer's end
// brings. When an installation this widget started ends in failure
// (signal_applicationInstallerEnd(false, ...) after its click), the button
// is enabled again and the error "QT_BACKUP_BACKUPMANAGER_INSTALL_FAILED"
// is shown in a modal message box; an end this widget did not ask for only
// goes through dataChanged().
//
// Threads: the GUI thread only.

#include "view/settings/DefaultView.h"

#include <QSharedPointer>

#include <memory>

namespace Ui {
class BackupManagerOptionInstall;
}

namespace qx {
namespace model {
class AbstractProfileManager;
}

namespace view {

class BackupManagerOptionInstall : public DefaultView {
    Q_OBJECT

  public:
    explicit BackupManagerOptionInstall(QWidget* parent);
    ~BackupManagerOptionInstall() override;

  public slots:
    void slot_localize();

  protected:
    using DefaultView::dataChanged;

  protected slots:
    void dataChanged();

  private slots:
    void slot_install();
    void slot_installerEnd(bool success);

  private:
    std::unique_ptr<Ui::BackupManagerOptionInstall> ui_;
    QSharedPointer<model::AbstractProfileManager> profileManager_;
    // An installation asked by this widget has not ended yet.
    bool installing_ = false;
};

} // namespace view
} // namespace qx
