#pragma once
// The dialogs the flow controllers run, made in one place.
//
// Messages: makeMessage(type, text, translate) is the controllers' message
// box: a MessageDialog without parent, the header of `type`, the OK button
// only, its text set by setInfo(text, translate) (a catalogue key with true;
// a text of the engine with false, shown as plain text). The caller runs it
// with exec() and deletes it.
//
// The terms (SLA) dialog and the update download window belong to the
// online and information views; until a view registers its maker here, a
// controller gets none and goes on as if the dialog had been closed
// (the terms not accepted; the download cancelled). Tests register stand-in
// dialogs that declare the same signals.
//   TermsDialogMaker(parent, countryChosen): a new terms dialog, its texts
//     set (slot_localize), whose choice of a country (signal_okButtonClicked
//     with the code, "000" for none) calls countryChosen; exec() answers
//     non-zero when the terms were accepted.
//   DownloadDialogMaker(model, message, parent): a new update download
//     window over the download model, showing `message` as its progress
//     line; exec() answers non-zero when the download completed and the
//     user goes on to install, zero when it was cancelled.
// The caller owns what a maker returns.
//
// The settings panel's logged-in account panel and online space bar belong
// to the online account views as well; without a maker the settings panel
// holds neither.
//   AccountPanelMaker(profile, location, parent, loggedOut): a new account
//     panel, a Qt child of `parent`, placed as `location` says; loggedOut
//     runs each time the user logged out from it. setWidgetLocation only
//     stores a new location.
//   SpaceBarMaker(parent): a new space bar, a Qt child of `parent`;
//     updateSpaceBar(used, total) shows the used and the total bytes.
// The widgets go with their parent; the functions handed back are used only
// while the widget lives.
//
// Threads: the GUI thread only.

#include "view/frame/QxWindow.h"

#include <QSharedPointer>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace qx {
namespace model {
class BackupProfileModel;
class DownloadUpdateModel;
} // namespace model
namespace view {
class MessageDialog;
}

namespace controller {

class FlowDialogs {
  public:
    typedef std::function<QDialog*(QWidget* parent, std::function<void(const QString&)> countryChosen)>
        TermsDialogMaker;
    typedef std::function<QDialog*(QSharedPointer<model::DownloadUpdateModel> model, const QString& message,
                                   QWidget* parent)>
        DownloadDialogMaker;

    struct AccountPanel {
        QWidget* widget = nullptr;
        std::function<void(int location)> setWidgetLocation;
    };
    struct SpaceBar {
        QWidget* widget = nullptr;
        std::function<void(qint64 used, qint64 total)> updateSpaceBar;
    };
    typedef std::function<AccountPanel(QSharedPointer<model::BackupProfileModel> profile, int location,
                                       QWidget* parent, std::function<void()> loggedOut)>
        AccountPanelMaker;
    typedef std::function<SpaceBar(QWidget* parent)> SpaceBarMaker;

    static view::MessageDialog* makeMessage(view::QxWindow::TypeMessage type, const QString& text,
                                            bool translate);

    // Null makers make nothing.
    static void setTermsDialogMaker(TermsDialogMaker maker);
    static void setDownloadDialogMaker(DownloadDialogMaker maker);
    static void setAccountPanelMaker(AccountPanelMaker maker);
    static void setSpaceBarMaker(SpaceBarMaker maker);

    // Null when no maker is registered.
    static QDialog* makeTermsDialog(QWidget* parent, std::function<void(const QString&)> countryChosen);
    static QDialog* makeDownloadDialog(QSharedPointer<model::DownloadUpdateModel> model,
                                       const QString& message, QWidget* parent);
    // An empty record (no widget) when no maker is registered.
    static AccountPanel makeAccountPanel(QSharedPointer<model::BackupProfileModel> profile, int location,
                                         QWidget* parent, std::function<void()> loggedOut);
    static SpaceBar makeSpaceBar(QWidget* parent);

  private:
    FlowDialogs() = delete;
};

} // namespace controller
} // namespace qx
