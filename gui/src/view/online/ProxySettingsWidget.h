#pragma once
// The proxy settings dialog: no proxy, the system's settings, or a typed
// host and port, in the window frame with OK and Cancel. It opens on the
// stored setting (DesktopSettings::getProxy; with none stored, the system's);
// the host and port fields are enabled only with the manual choice and keep
// their text while disabled.
//
// OK is enabled unless the manual choice is made with an empty host or a
// port that is not a whole number from 1 to 65535. OK logs the online
// account out (the next login goes through the new setting), hands the
// setting to the engine (AppActionController::setProxy), stores it
// (DesktopSettings::setProxy, user and password empty, which also removes a
// stored proxy password) and ends Accepted. The other choices store an
// empty host and port 0. Cancel, and the frame's close button once the
// opener connects signal_windowClosed to reject(), change nothing.
//
// Threads: the GUI thread only.

#include "view/frame/QxWindow.h"

#include <memory>

namespace Ui {
class ProxySettingsWidget;
}

namespace qx {
namespace view {

class ProxySettingsWidget : public QxWindow {
    Q_OBJECT

  public:
    explicit ProxySettingsWidget(QWidget* parent = nullptr);
    ~ProxySettingsWidget() override;

  private slots:
    void slot_localize();
    void slot_clickOkButton() override;
    void slot_manageManualProxyDisplay(bool isChecked);
    void slot_checkFields();

  private:
    std::unique_ptr<Ui::ProxySettingsWidget> m_ui;
};

} // namespace view
} // namespace qx
