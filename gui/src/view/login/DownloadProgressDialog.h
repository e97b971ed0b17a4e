#pragma once
// The window that follows the download of a new version of the program. It
// never calls the engine: everything it shows comes from the download model
// (AppActionController::getDownloadUpdateModel), whose signals reach it on
// the GUI thread.
//
// Shown: a message line, a progress bar, the downloaded and the total size
// in units of 1024 bytes (an integer division: 1023 bytes show as 0), the
// rate as the model gives it, and one Cancel button of its own (the frame's
// button row stays hidden; in product line 1 the frame's close button too).
// The window is 416 pixels wide; a message longer than two lines makes it
// taller.
//
// The modal run (exec) ends with 1 as soon as the model reports the
// download done, with 0 when the user presses Cancel; the opener installs
// after 1 and stops the download after 0. A report of exactly 100 percent
// shows the finalisation text while the window stays open; an error shows
// the interrupted text and a rate of 0, keeps the sizes and leaves the
// window open for Cancel. A later report or done still counts (a done after
// an error closes with 1).
//
// slot_localize() sets the texts again, the message line included ("update
// available"): the openers set their message with setProgressMessage after
// building the window.
//
// Threads: the GUI thread only.

#include "view/frame/QxWindow.h"

#include <QSharedPointer>
#include <QString>

#include <memory>

namespace Ui {
class DownloadProgressDialog;
}

namespace qx {
namespace model {
class DownloadUpdateModel;
}

namespace view {

class DownloadProgressDialog : public QxWindow {
    Q_OBJECT

  public:
    DownloadProgressDialog(QSharedPointer<model::DownloadUpdateModel> model, QWidget* parent = nullptr);
    ~DownloadProgressDialog() override;

    // Shows the text unchanged on the message line.
    void setProgressMessage(const QString& text);

  signals:
    void signal_languageChanged();

  protected slots:
    virtual void slot_localize();
    void slot_cancel();
    void slot_refreshProgress(unsigned long pSize, unsigned long pDownloaded, int pPercent, unsigned long pSpeed,
                              unsigned long pTimeLeft);
    void slot_downloadDone();
    void slot_downloadError(const QString& pError);

  private:
    void setMessage(const QString& text);

    std::unique_ptr<Ui::DownloadProgressDialog> m_ui;
    QSharedPointer<model::DownloadUpdateModel> m_model;
    bool m_completed = false;
};

} // namespace view
} // namespace qx
