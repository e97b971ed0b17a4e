#pragma once
// The vault main window's offer of the online service, shown while no
// online account is logged in: a headline offer, three selling points and
// a button that asks for the online dialog (signal_displayOnlinePopup).
//
// displayVisitMode(accountExists): on a computer other than the vault's
// own. The first call puts the visiting-computer page (OnlineLoginVisit,
// localised then) in the selling points' place for good and hides the
// button; later calls only tell that page whether an account exists.
// slot_localize leaves the visiting page as it is.
//
// The host localises the panel after building it.
//
// Threads: the GUI thread only.

#include <QWidget>

#include <memory>

namespace Ui {
class MainWindowOnlineNotLogged;
}

namespace qx {
namespace view {

class OnlineLoginVisit;

class MainWindowOnlineNotLogged : public QWidget {
    Q_OBJECT

  public:
    explicit MainWindowOnlineNotLogged(QWidget* parent);
    ~MainWindowOnlineNotLogged() override;

    void displayVisitMode(bool accountExists);
    bool isVisitMode() const { return m_visitMode; }
    // Null before the first displayVisitMode.
    OnlineLoginVisit* visitPanel() const { return m_visit; }

  signals:
    void signal_displayOnlinePopup();

  public slots:
    void slot_localize();

  private slots:
    void slot_openUrl();

  private:
    std::unique_ptr<Ui::MainWindowOnlineNotLogged> m_ui;
    bool m_visitMode = false;
    OnlineLoginVisit* m_visit = nullptr;
};

} // namespace view
} // namespace qx
