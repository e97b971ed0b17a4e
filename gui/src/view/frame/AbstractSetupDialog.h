#pragma once
// The base of a frameless set-up wizard dialog: it holds a please-wait
// overlay (its own, deleted with it) and an optional window mover that a
// concrete dialog installs, and declares the wizard's signals and slots. No
// edition of this program makes a concrete one; a concrete dialog
// implements every pure slot.
//
// Its promises: a close request is refused and announced once through
// signal_windowClosed() (the owner decides what follows); Escape is
// swallowed; mouse presses, moves and releases go to the window mover when
// one is installed and are dropped otherwise; slot_showPleaseWait centres
// the overlay over the dialog.
//
// Threads: the GUI thread only.

#include <QDialog>
#include <QSharedPointer>

#include <memory>

namespace qx {
namespace model {
class ProfileModel;
}

namespace view {

class PleaseWaitDialog;
class WindowMover;

// Which page the wizard shows and which step it is at; a concrete wizard
// gives them their values.
enum setupState_t : int {};
enum setupStep_t : int {};

class AbstractSetupDialog : public QDialog {
    Q_OBJECT

  public:
    // The flag is not used.
    AbstractSetupDialog(bool unused, QWidget* parent);
    ~AbstractSetupDialog() override;

    PleaseWaitDialog* pleaseWait() const { return m_pleaseWait.get(); }

  public slots:
    virtual void slot_quitApplication() = 0;
    virtual void slot_setNewlanguage(int language) = 0;
    virtual void slot_openLostAndFound() = 0;
    virtual void slot_loadEmailOptions() = 0;
    virtual void slot_loadFileOptions() = 0;
    virtual void slot_changeWidget(qx::view::setupState_t state) = 0;
    virtual void slot_changeStep(qx::view::setupStep_t step) = 0;
    virtual void slot_enableNext(bool enabled) = 0;
    virtual void slot_enableBack(bool enabled) = 0;
    virtual void slot_showNext(bool shown) = 0;
    virtual void slot_showBack(bool shown) = 0;
    virtual void slot_localize() = 0;
    virtual void slot_showPleaseWait(bool pWithStopActionButton);
    void slot_showPleaseWait() { slot_showPleaseWait(false); }
    virtual void slot_hidePleaseWait();

  signals:
    void signal_languageProfile(ulong language);
    void signal_validateProfile();
    void signal_createProfile(QSharedPointer<qx::model::ProfileModel> profile);
    void signal_profileError(QString message);
    void signal_LostAndFoundToLoad();
    void signal_languageChanged();
    void signal_setupDone();
    void signal_windowClosed();
    void signal_hideSystemTray();
    void signal_syncInProgress(bool pRunning);
    void signal_changeProfile();
    void signal_disableSysTray();
    void signal_enableSysTray();

  protected:
    void setWindowMover(QSharedPointer<WindowMover> mover) { m_mover = mover; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QSharedPointer<WindowMover> m_mover;
    std::unique_ptr<PleaseWaitDialog> m_pleaseWait;
};

} // namespace view
} // namespace qx
