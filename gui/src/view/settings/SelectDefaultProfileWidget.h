#pragma once
// The choice of this computer's default profile (the backup the companion
// manager application launches by itself), shown while the process's
// profile manager (ModelLazyFactory::getProfileManager) says the manager
// is installed, hidden otherwise; with no profile manager it stays hidden.
//
// Each dataChanged() of the profile manager rebuilds it: hidden without
// asking the engine when the manager is not installed; else the profiles of
// this computer are listed (BackupActionController::
// listProfilesForCurrentComputer(false)), the manager's state set to 4
// (profiles) or 3 (none), and the box refilled in the engine's order with
// its signals blocked; the current item is the profile flagged default, else
// the first. Its name (empty for an empty box) is then recorded once as the
// default profile (setDefaultProfile). A choice by the user records the
// chosen name. A language change re-reads the text only.
//
// Threads: the GUI thread only.

#include "view/settings/DefaultView.h"

#include <QSharedPointer>

#include <memory>

namespace Ui {
class SelectDefaultProfileWidget;
}

namespace qx {
namespace model {
class AbstractProfileManager;
}

namespace view {

class SelectDefaultProfileWidget : public DefaultView {
    Q_OBJECT

  public:
    explicit SelectDefaultProfileWidget(QWidget* parent);
    ~SelectDefaultProfileWidget() override;

  public slots:
    void slot_localize();

  protected:
    using DefaultView::dataChanged;

  protected slots:
    void dataChanged();

  private slots:
    void slot_indexChanged(int index);

  private:
    std::unique_ptr<Ui::SelectDefaultProfileWidget> ui_;
    QSharedPointer<model::AbstractProfileManager> profileManager_;
};

} // namespace view
} // namespace qx
