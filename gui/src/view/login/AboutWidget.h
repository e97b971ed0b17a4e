#pragma once
// The about box: the edition's picture, the program's version, the product
// identifier, the copyright text, the links to the online service's page
// and to the maker's web site, and (when offered) a button that starts a
// manual update check. Built hidden and window-modal; the opener shows it.
// The frame's OK closes it Accepted.
//
// Links: addresses of the edition's redirect service (getRedirectWebPage)
// for the keys "orbeli_url" and "oem_url" in the language current at
// construction, opened by the labels themselves in the desktop's browser;
// a change of language leaves them as built; a link text wider than the
// window is shown in a smaller font. Without a web-site text of the
// edition there is no maker link. A third label, for the notifier download
// page of another platform ("growl"), is built but stays hidden: the tray
// here speaks freedesktop notifications.
//
// The update button: a press disables it at once and asks the engine for a
// manual check (AppActionController::checkForUpdate, mode "MANUALUPDATE",
// into the temporary update folder); the answer arrives as update events
// that the flow controllers show. Only the owner gives the button back
// (setEnableUpdate(true)), so one window starts one check at a time.
//
// In product line 1 the frame shows no close button, side borders, header
// or footer.
//
// Threads: the GUI thread only.

#include "view/frame/QxWindow.h"

#include <QString>

#include <memory>

namespace Ui {
class AboutWidget;
}

namespace qx {
namespace view {

class AboutWidget : public QxWindow {
    Q_OBJECT

  public:
    AboutWidget(const QString& version, bool showUpdate, QWidget* parent = nullptr);
    ~AboutWidget() override;

    void setEnableUpdate(bool enable);
    void setLinks();

  public slots:
    void slot_localize();

  private slots:
    void slot_update();

  private:
    std::unique_ptr<Ui::AboutWidget> m_ui;
    QString m_version;
};

} // namespace view
} // namespace qx
